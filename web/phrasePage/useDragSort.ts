// Sort mode and the reorders that drops send. Lists are drawn from the store,
// so a drop changes nothing on screen until the service has taken the new
// order. While searching only some siblings are shown: then the whole sibling
// list is renumbered around the dragged item.
import { ref } from 'vue'
import { useI18n } from 'vue-i18n'
import type { Category, Group, Phrase, ReorderPair } from '../api/types'
import { useLibraryStore } from '../stores/library'
import { bySortOrder } from '../library/sortOrder'
import { DEFAULT_GROUP_KEY, isInSharedCategory, type GroupEntry } from '../library/groupList'
import { numbered, renumberSiblings } from '../library/reorder'
import { ownFailureText } from '../api/serviceFailure'

export interface DropIndexes {
  oldIndex?: number
  newIndex?: number
}

interface Reports {
  error: (message: string) => void
}

const moved = (event: DropIndexes) => event.oldIndex !== event.newIndex
const ids = (records: readonly { id: string }[]) => records.map((r) => r.id)
const sameCategory = (a: Group, b: Group) => (a.category_id || null) === (b.category_id || null)

export function useDragSort(reports: Reports) {
  const library = useLibraryStore()
  const { t } = useI18n()
  const sortMode = ref(false)
  let recordedCategories: Category[] | null = null
  let recordedGroups: GroupEntry[] | null = null
  const recordedPhrases = new Map<string, Phrase[]>()

  async function send(
    reorder: (pairs: ReorderPair[]) => Promise<unknown>,
    pairs: ReorderPair[],
    logText: string,
    messageKey: string,
    reload: () => Promise<unknown>,
  ) {
    try {
      await reorder(pairs)
    } catch (error) {
      console.error(logText, error)
      reports.error(ownFailureText(error, t, messageKey))
      await reload()
    }
  }

  function phrasePairs(groupId: string, shown: Phrase[], event: DropIndexes, searching: boolean): ReorderPair[] | null {
    const after = recordedPhrases.get(groupId) ?? shown
    if (!searching) return numbered(ids(after))
    const dragged = shown[event.oldIndex ?? -1]
    if (!dragged) return null
    const key = groupId === DEFAULT_GROUP_KEY ? null : groupId
    const siblings = library.phrases.filter((p) => (p.group_id || null) === key)
    return renumberSiblings(ids(siblings), ids(shown), ids(after), dragged.id)
  }

  async function phraseDropped(groupId: string, shown: Phrase[], event: DropIndexes, searching: boolean) {
    if (!moved(event)) return
    const pairs = phrasePairs(groupId, shown, event, searching)
    recordedPhrases.delete(groupId)
    if (!pairs) return
    await send(
      (p) => library.reorderPhrases(p),
      pairs,
      'Failed to reorder phrases:',
      'phrases.reorderFailed',
      () => library.loadPhrases(),
    )
  }

  function sortableGroups(entries: readonly GroupEntry[]): Group[] {
    return entries
      .filter((e) => e.groupId !== DEFAULT_GROUP_KEY && e.group && !isInSharedCategory(e.group, library.categories))
      .map((e) => e.group as Group)
  }

  function groupPairs(shown: GroupEntry[], event: DropIndexes, searching: boolean): ReorderPair[] | null {
    if (!recordedGroups) return null
    const after = sortableGroups(recordedGroups)
    if (!searching) return after.length > 0 ? numbered(ids(after)) : null
    const dragged = shown[event.oldIndex ?? -1]?.group
    if (!dragged || !after.some((g) => g.id === dragged.id)) return null
    const siblingsOf = (list: Group[]) => ids(list.filter((g) => sameCategory(g, dragged)))
    const siblings = bySortOrder(library.groups.filter((g) => sameCategory(g, dragged)))
    return renumberSiblings(ids(siblings), siblingsOf(sortableGroups(shown)), siblingsOf(after), dragged.id)
  }

  async function groupDropped(shown: GroupEntry[], event: DropIndexes, searching: boolean) {
    const pairs = moved(event) ? groupPairs(shown, event, searching) : null
    recordedGroups = null
    if (!pairs) return
    await send(
      (p) => library.reorderGroups(p),
      pairs,
      'Failed to reorder groups:',
      'groups.reorderFailed',
      () => library.loadGroups(),
    )
  }

  async function categoryDropped(event: DropIndexes) {
    const after = recordedCategories
    recordedCategories = null
    if (!moved(event) || !after || after.length === 0) return
    await send(
      (p) => library.reorderCategories(p),
      numbered(ids(after)),
      'Failed to reorder categories:',
      'categories.reorderFailed',
      () => library.loadCategories(),
    )
  }

  return {
    sortMode,
    toggleSortMode: () => (sortMode.value = !sortMode.value),
    recordPhrases: (groupId: string, list: Phrase[]) => recordedPhrases.set(groupId, list),
    recordGroups: (list: GroupEntry[]) => (recordedGroups = list),
    recordCategories: (list: Category[]) => (recordedCategories = list),
    phraseDropped,
    groupDropped,
    categoryDropped,
  }
}
