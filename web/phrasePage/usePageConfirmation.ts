// The one confirmation the phrase page shows at a time: sign-out or one of
// the deletions, first asked first.
import { computed, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { textField } from '../dialogs/forms'
import { messageText } from '../library/attachments'
import { useLibraryStore } from '../stores/library'
import type { useLibraryEditing } from './useLibraryEditing'
import type { useSelection } from './useSelection'

// A phrase without a title is named by the start of its message.
const NAME_SHOWN_MAX = 40

export interface PageConfirmationOptions {
  logoutOpen: Ref<boolean>
  confirmLogout: () => unknown
  editing: ReturnType<typeof useLibraryEditing>
  selection: ReturnType<typeof useSelection>
}

export function usePageConfirmation({ logoutOpen, confirmLogout, editing, selection }: PageConfirmationOptions) {
  const { t } = useI18n()
  const library = useLibraryStore()
  const ask = (
    title: string,
    message: string,
    confirm: () => unknown,
    cancel: () => unknown,
    confirmKey = 'common.delete',
  ) => ({
    title,
    message,
    confirmText: t(confirmKey),
    confirm,
    cancel,
  })
  // A deletion names what it deletes and how many phrases go with it.
  const deletion = (question: string) => `${question} ${t('common.cannotUndo')}`
  const phrasesIn = (groupIds: Set<string>) =>
    library.phrases.filter((p) => !!p.group_id && groupIds.has(p.group_id)).length
  const named = (key: string, name: unknown) => t(key, { name: textField(name) })
  const withPhrases = (question: string, n: number) =>
    deletion(`${question} ${t('phrases.deletedWithItCount', { n }, n)}`)

  return computed(() => {
    if (logoutOpen.value)
      return ask(
        t('user.logoutConfirm'),
        t('user.logoutMessage'),
        confirmLogout,
        () => (logoutOpen.value = false),
        'user.logout',
      )
    const phrase = editing.phraseToDelete.value
    if (phrase) {
      const name = textField(phrase.title) || messageText(phrase.text).slice(0, NAME_SHOWN_MAX)
      return ask(
        t('phrases.deleteConfirm'),
        deletion(named('phrases.deleteNamedPhrase', name)),
        editing.deletePhrase,
        () => (editing.phraseToDelete.value = null),
      )
    }
    const group = editing.groupToDelete.value
    if (group) {
      const count = phrasesIn(new Set([group.id]))
      return ask(
        t('groups.deleteConfirm'),
        withPhrases(named('phrases.deleteNamedGroup', group.name), count),
        editing.deleteGroup,
        () => (editing.groupToDelete.value = null),
      )
    }
    const category = editing.categoryToDelete.value
    if (category) {
      const count = phrasesIn(new Set(library.groups.filter((g) => g.category_id === category.id).map((g) => g.id)))
      return ask(
        t('categories.delete'),
        withPhrases(named('phrases.deleteNamedCategory', category.name), count),
        editing.deleteCategory,
        () => (editing.categoryToDelete.value = null),
      )
    }
    if (selection.confirming.value) {
      const count = selection.count.value
      return ask(
        t('groups.deleteSelectedConfirm'),
        deletion(t('phrases.deleteSelectedCount', { n: count }, count)),
        selection.confirmDelete,
        selection.end,
      )
    }
    return null
  })
}
