// What the entries of the phrase page's three context menus do: each menu
// closes on a choice, then its entry opens a dialog, starts selection mode or
// asks the shell to open a sharing dialog.
import { computed } from 'vue'
import type { Category, Phrase } from '../api/types'
import { useLibraryStore } from '../stores/library'
import { DEFAULT_GROUP_KEY, type GroupEntry } from '../library/groupList'
import type { useContextMenus } from './useContextMenus'
import type { useLibraryEditing } from './useLibraryEditing'
import type { useSelection } from './useSelection'

export interface MenuActionsOptions {
  menus: ReturnType<typeof useContextMenus>
  editing: ReturnType<typeof useLibraryEditing>
  selection: ReturnType<typeof useSelection>
  /** Search results first: a phrase menu may be open on one. */
  findPhrase: (id: string) => Phrase | undefined
  openShare: (category: Category) => void
  openMembers: (category: Category) => void
}

export function useMenuActions({ menus, editing, selection, findPhrase, openShare, openMembers }: MenuActionsOptions) {
  const library = useLibraryStore()

  const categoryMenu = computed(() => {
    const open = menus.category.value
    return open && { ...open, category: library.categories.find((c) => c.id === open.id) }
  })
  const groupMenu = computed(() => {
    const open = menus.group.value
    return open && { ...open, group: library.groups.find((g) => g.id === open.id) }
  })
  const phraseMenu = computed(() => {
    const open = menus.phrase.value
    return open && { ...open, phrase: findPhrase(open.id) }
  })

  function openGroupMenu(entry: GroupEntry, event: MouseEvent) {
    // The pseudo-group has no menu, and neither the web view's own.
    if (entry.groupId === DEFAULT_GROUP_KEY) {
      event.preventDefault()
      return
    }
    menus.openGroup(entry.groupId, event)
  }

  function chooseCategoryEntry(key: string) {
    const category = categoryMenu.value?.category
    menus.category.value = null
    if (!category) return
    if (key === 'share') openShare(category)
    else if (key === 'members') openMembers(category)
    else if (key === 'addGroup') editing.openGroupDialog(null, category.id)
    else if (key === 'rename') editing.openCategoryDialog(category)
    else if (key === 'delete') editing.categoryToDelete.value = category
  }

  function chooseGroupEntry(key: string) {
    const group = groupMenu.value?.group
    menus.group.value = null
    if (!group) return
    if (key === 'addPhrase') editing.openPhraseEditor(null, group.id)
    else if (key === 'renameGroup') editing.openGroupDialog(group)
    else if (key === 'deleteSelected') selection.start(group.id)
    else if (key === 'deleteGroup') editing.groupToDelete.value = group
  }

  function choosePhraseEntry(key: string) {
    const phrase = phraseMenu.value?.phrase
    menus.phrase.value = null
    if (!phrase) return
    if (key === 'edit') editing.openPhraseEditor(phrase)
    else if (key === 'pinToTop') void editing.pinToTop(phrase)
    else if (key === 'delete') editing.phraseToDelete.value = phrase
    else if (key === 'moveTo') editing.phraseToMove.value = phrase
    else if (key === 'copyTo') editing.phraseToCopy.value = phrase
  }

  return {
    categoryMenu,
    groupMenu,
    phraseMenu,
    openGroupMenu,
    chooseCategoryEntry,
    chooseGroupEntry,
    choosePhraseEntry,
  }
}
