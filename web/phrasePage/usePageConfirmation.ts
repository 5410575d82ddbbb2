// The one confirmation the phrase page shows at a time: sign-out or one of
// the deletions, first asked first.
import { computed, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import type { useLibraryEditing } from './useLibraryEditing'
import type { useSelection } from './useSelection'

export interface PageConfirmationOptions {
  logoutOpen: Ref<boolean>
  confirmLogout: () => unknown
  editing: ReturnType<typeof useLibraryEditing>
  selection: ReturnType<typeof useSelection>
}

export function usePageConfirmation({ logoutOpen, confirmLogout, editing, selection }: PageConfirmationOptions) {
  const { t } = useI18n()
  const ask = (titleKey: string, messageKey: string, confirm: () => unknown, cancel: () => unknown, confirmKey = 'common.delete') => ({
    title: t(titleKey),
    message: t(messageKey),
    confirmText: t(confirmKey),
    confirm,
    cancel,
  })

  return computed(() => {
    if (logoutOpen.value)
      return ask('user.logoutConfirm', 'user.logoutMessage', confirmLogout, () => (logoutOpen.value = false), 'user.logout')
    if (editing.phraseToDelete.value)
      return ask('phrases.deleteConfirm', 'phrases.deleteMessage', editing.deletePhrase, () => (editing.phraseToDelete.value = null))
    if (editing.groupToDelete.value)
      return ask('groups.deleteConfirm', 'groups.deleteMessage', editing.deleteGroup, () => (editing.groupToDelete.value = null))
    if (editing.categoryToDelete.value)
      return ask('categories.delete', 'categories.deleteConfirm', editing.deleteCategory, () => (editing.categoryToDelete.value = null))
    if (selection.confirming.value)
      return ask('groups.deleteSelectedConfirm', 'groups.deleteSelectedMessage', selection.confirmDelete, selection.end)
    return null
  })
}
