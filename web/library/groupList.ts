// Which groups the browser shows, in which order, with which phrases.
import type { Category, Group, Phrase } from '../api/types'
import { canWriteToCategory, canWriteToGroup } from './roles'
import { sameName } from './recordNames'
import { bySortOrder } from './sortOrder'

/** Key of the pseudo-group that holds search results without a group. */
export const DEFAULT_GROUP_KEY = 'default'

export interface GroupEntry {
  groupId: string
  /** The store's group; missing for the pseudo-group and for unknown ids. */
  group: Group | undefined
  phrases: Phrase[]
}

const hasNoCategory = (group: Group) => !group.category_id

function phrasesByGroup(phrases: readonly Phrase[]): Map<string, Phrase[]> {
  const byGroup = new Map<string, Phrase[]>()
  for (const phrase of phrases) {
    if (!phrase.group_id) continue
    const list = byGroup.get(phrase.group_id)
    if (list) list.push(phrase)
    else byGroup.set(phrase.group_id, [phrase])
  }
  return byGroup
}

/** Browsing: every group of the selected category (null: groups without one), also when empty. */
export function browsingEntries(
  groups: readonly Group[],
  phrases: readonly Phrase[],
  selectedCategoryId: string | null,
): GroupEntry[] {
  const candidates = groups.filter((g) =>
    selectedCategoryId === null ? hasNoCategory(g) : g.category_id === selectedCategoryId,
  )
  const byGroup = phrasesByGroup(phrases)
  return bySortOrder(candidates).map((group) => ({ groupId: group.id, group, phrases: byGroup.get(group.id) ?? [] }))
}

/**
 * Searching: the store's phrases that the search found, by group over every
 * category, only groups with hits. The rows are the store's records in the
 * store's order, as browsing draws them, so that a reorder or an edit shows
 * in the search view too and a drag there starts from the order shown
 * everywhere else. Hits without a group form the pseudo-group, shown first;
 * hits of unknown groups, and found ids the store no longer holds, are left
 * out.
 */
export function searchEntries(
  groups: readonly Group[],
  phrases: readonly Phrase[],
  results: readonly Phrase[],
): GroupEntry[] {
  const found = new Set(results.map((p) => p.id))
  const hits = phrases.filter((p) => found.has(p.id))
  const byGroup = phrasesByGroup(hits)
  const entries: GroupEntry[] = []
  const ungrouped = hits.filter((p) => !p.group_id)
  if (ungrouped.length > 0) entries.push({ groupId: DEFAULT_GROUP_KEY, group: undefined, phrases: ungrouped })
  for (const group of bySortOrder(groups)) {
    const inGroup = byGroup.get(group.id)
    if (inGroup) entries.push({ groupId: group.id, group, phrases: inGroup })
  }
  return entries
}

export function ownedCategories(categories: readonly Category[]): Category[] {
  return bySortOrder(categories.filter((c) => c.source !== 'shared'))
}

export function sharedCategories(categories: readonly Category[]): Category[] {
  return bySortOrder(categories.filter((c) => c.source === 'shared'))
}

/** A group whose category is one shared with the user; it is never drag-sorted. */
export function isInSharedCategory(group: Group | undefined, categories: readonly Category[]): boolean {
  if (!group?.category_id) return false
  return categories.some((c) => c.id === group.category_id && c.source === 'shared')
}

/** The categories in the category bar's order: the owned ones, then the shared ones. */
export function categoriesInLibraryOrder(categories: readonly Category[]): Category[] {
  return [...ownedCategories(categories), ...sharedCategories(categories)]
}

/** The categories a new group may go into, in the library's order. */
export function writableCategories(categories: readonly Category[]): Category[] {
  return categoriesInLibraryOrder(categories).filter(canWriteToCategory)
}

/**
 * The groups a phrase may be put into, in the library's order: the default
 * category's groups first, then each category's in the category bar's order,
 * each by its sort order. Groups of an unknown category come last.
 */
export function writableGroups(groups: readonly Group[], categories: readonly Category[]): Group[] {
  const rank = new Map(categoriesInLibraryOrder(categories).map((c, index) => [c.id, index + 1]))
  const rankOf = (group: Group) => (group.category_id ? (rank.get(group.category_id) ?? rank.size + 1) : 0)
  return bySortOrder(groups.filter((g) => canWriteToGroup(g, categories))).sort((a, b) => rankOf(a) - rankOf(b))
}

/**
 * A group that `typed` names (trimmed, in any case) and that the user may
 * only view, when no group the user may write to has that name: the pickers
 * say it is view-only rather than offering to create it anew.
 */
export function viewOnlyGroupNamed(
  typed: string,
  groups: readonly Group[],
  categories: readonly Category[],
): Group | undefined {
  if (!typed.trim()) return undefined
  const named = groups.filter((g) => sameName(g.name, typed))
  if (named.some((g) => canWriteToGroup(g, categories))) return undefined
  return named[0]
}
