// The library lists and the actions that read and change them, put together
// by the library store. A guest reads the guest database directly and may change
// nothing; a signed-in user's reads and changes go through that user's
// synchronisation service, which changes the service first. The lists change
// in memory only after the service call succeeded.
import { ref, toRaw, type Ref } from 'vue'
import { KeyedError } from '../api/serviceFailure'
import { logged } from '../host/log'
import { bySortOrder, withRecordAdded } from '../library/sortOrder'
import type { Category, CategoryInput, Group, GroupInput, Member, Phrase, PhraseInput, ReorderPair } from '../api/types'
import { getLocalDatabase, STORES, type StoreName } from '../db/localDatabase'
import { withGuideFirst } from '../db/guideOrder'
import type { SyncService } from '../db/syncService'
import { getSyncService, loadDataApi } from './lazyServices'

// The refusal of every change, sharing and member action for a guest; the
// same text in every interface language.
export const LOGIN_REQUIRED = '请先登录'
// A guest's change: the fixed text for the log, the catalog's for the user.
export const loginRequired = () => new KeyedError(LOGIN_REQUIRED, 'errors.auth.loginRequired')
export const isLoginRequired = (error: unknown) => error instanceof KeyedError && error.message === LOGIN_REQUIRED
export const PHRASE_NOT_FOUND = '短语不存在'

export interface LibraryContext {
  isLoggedIn: () => boolean
  currentUserId: () => string | null
  // The interface language, whose guide group a guest sees first.
  locale: () => string
  // Re-registers the phrase hotkeys after a change of the phrase list.
  registerAllPhraseShortcuts: () => Promise<void>
}

// A list's records as stored. Lists are always rebuilt from these, never from
// reads through the reactive list, whose records are proxies: a list of
// proxies would keep every later pass over it (the order check of each of an
// import's thousand adds) a hundred times slower.
function plain<T>(list: Ref<T[]>): T[] {
  return toRaw(list.value) as T[]
}

function replaceById<T extends { id: string }>(list: T[], record: T): void {
  const index = list.findIndex((item) => item.id === record.id)
  if (index !== -1) list[index] = record
}

function applyOrder<T extends { id: string; sort_order: number }>(list: Ref<T[]>, pairs: ReorderPair[]): void {
  const orders = new Map(pairs.map((pair) => [pair.id, pair.sort_order]))
  for (const record of list.value) {
    const order = orders.get(record.id)
    if (order !== undefined) record.sort_order = order
  }
  list.value = bySortOrder(plain(list))
}

export function useLibraryLists(ctx: LibraryContext) {
  const categories = ref<Category[]>([])
  const groups = ref<Group[]>([])
  const phrases = ref<Phrase[]>([])

  const sync = (): Promise<SyncService> => getSyncService(ctx.currentUserId())

  function requireSignIn(): void {
    if (!ctx.isLoggedIn()) throw loginRequired()
  }

  // A guarded change: the guest check, then the action, logged on failure.
  const change = <T>(logText: string, action: (service: SyncService) => Promise<T>) =>
    logged(logText, async () => {
      requireSignIn()
      return action(await sync())
    })

  async function guestList<T extends { sort_order?: number }>(store: StoreName): Promise<T[]> {
    const db = await getLocalDatabase(null)
    return bySortOrder(await db.getAll<T>(store))
  }

  async function fetchList<T extends { sort_order?: number }>(
    store: StoreName,
    fromService: (service: SyncService) => Promise<T[]>,
    logText: string,
  ): Promise<T[]> {
    try {
      return ctx.isLoggedIn() ? await fromService(await sync()) : await guestList<T>(store)
    } catch (error) {
      console.error(logText, error)
      return []
    }
  }

  const fetchCategories = (useCache: boolean) =>
    fetchList(STORES.CATEGORIES, (s) => s.getCategories(useCache), 'Failed to load categories:')
  const fetchGroups = (useCache: boolean) =>
    fetchList(STORES.GROUPS, (s) => s.getGroups(useCache), 'Failed to load groups:')
  const fetchPhrases = (useCache: boolean) =>
    fetchList(STORES.PHRASES, (s) => s.getPhrases(useCache), 'Failed to load phrases:')

  async function loadCategories(useCache = true): Promise<void> {
    categories.value = await fetchCategories(useCache)
  }
  async function loadGroups(useCache = true): Promise<void> {
    groups.value = await fetchGroups(useCache)
    putGuideFirst()
  }
  async function loadPhrases(useCache = true): Promise<void> {
    phrases.value = await fetchPhrases(useCache)
    putGuideFirst()
  }

  // A guest's guide group in the interface language goes before the other
  // four; the records keep their sort_order.
  function putGuideFirst(): void {
    if (!ctx.isLoggedIn()) groups.value = withGuideFirst(plain(groups), plain(phrases), ctx.locale())
  }

  async function searchPhrases(text: string): Promise<Phrase[]> {
    if (!ctx.isLoggedIn()) return []
    try {
      return await (await sync()).searchPhrases(text)
    } catch (error) {
      console.error('Failed to search phrases:', error)
      return []
    }
  }

  function append<T extends { sort_order?: number }>(list: Ref<T[]>, record: T): T {
    list.value = withRecordAdded(plain(list), record)
    return record
  }

  const addPhrase = (data: PhraseInput) =>
    change('Failed to add phrase:', async (s) => {
      const created = append(phrases, await s.createPhrase(data))
      await ctx.registerAllPhraseShortcuts()
      return created
    })

  const updatePhrase = (id: string, data: Partial<PhraseInput>) =>
    change('Failed to update phrase:', async (s) => {
      replaceById(phrases.value, await s.updatePhrase(id, data))
      await ctx.registerAllPhraseShortcuts()
    })

  const deletePhrase = (id: string) =>
    change('Failed to delete phrase:', async (s) => {
      await s.deletePhrase(id)
      phrases.value = plain(phrases).filter((p) => p.id !== id)
      await ctx.registerAllPhraseShortcuts()
    })

  const movePhraseToGroup = (id: string, groupId: string) =>
    change('Failed to move phrase to group:', async (s) => {
      replaceById(phrases.value, await s.movePhrase(id, groupId))
    })

  const copyPhraseToGroup = (id: string, groupId: string) =>
    change('Failed to copy phrase to group:', async (s) => {
      const created = append(phrases, await s.copyPhrase(id, groupId))
      await ctx.registerAllPhraseShortcuts()
      return created
    })

  const reorderPhrases = (pairs: ReorderPair[]) =>
    change('Failed to reorder phrases:', async (s) => {
      await s.reorderPhrases(pairs)
      applyOrder(phrases, pairs)
    })

  // The pinned phrase takes 0; the others of its group keep their order and
  // take their position in the group (counting the pinned one) plus one.
  const pinPhraseToTop = (id: string) =>
    change('Failed to pin phrase to top:', async (s) => {
      const pinned = phrases.value.find((p) => p.id === id)
      if (!pinned) throw new Error(PHRASE_NOT_FOUND)
      const group = phrases.value.filter((p) => p.group_id === pinned.group_id)
      const pairs: ReorderPair[] = [{ id, sort_order: 0 }]
      group.forEach((p, index) => {
        if (p.id !== id) pairs.push({ id: p.id, sort_order: index + 1 })
      })
      await s.reorderPhrases(pairs)
      applyOrder(phrases, pairs)
    })

  const addGroup = (data: GroupInput) =>
    change('Failed to add group:', async (s) => append(groups, await s.createGroup(data)))

  const updateGroup = (id: string, data: Partial<GroupInput>) =>
    change('Failed to update group:', async (s) => {
      replaceById(groups.value, await s.updateGroup(id, data))
    })

  const deleteGroup = (id: string) =>
    change('Failed to delete group:', async (s) => {
      await s.deleteGroup(id)
      groups.value = plain(groups).filter((g) => g.id !== id)
      phrases.value = plain(phrases).filter((p) => p.group_id !== id)
      await ctx.registerAllPhraseShortcuts()
    })

  const reorderGroups = (pairs: ReorderPair[]) =>
    change('Failed to reorder groups:', async (s) => {
      await s.reorderGroups(pairs)
      applyOrder(groups, pairs)
    })

  const addCategory = (data: CategoryInput) =>
    change('Failed to add category:', async (s) => append(categories, await s.createCategory(data)))

  const updateCategory = (id: string, data: Partial<CategoryInput>) =>
    change('Failed to update category:', async (s) => {
      replaceById(categories.value, await s.updateCategory(id, data))
    })

  const deleteCategory = (id: string) =>
    change('Failed to delete category:', async (s) => {
      await s.deleteCategory(id)
      categories.value = plain(categories).filter((c) => c.id !== id)
      const removedGroups = new Set(groups.value.filter((g) => g.category_id === id).map((g) => g.id))
      groups.value = plain(groups).filter((g) => !removedGroups.has(g.id))
      phrases.value = plain(phrases).filter((p) => p.group_id === null || !removedGroups.has(p.group_id))
      await ctx.registerAllPhraseShortcuts()
    })

  const reorderCategories = (pairs: ReorderPair[]) =>
    change('Failed to reorder categories:', async (s) => {
      await s.reorderCategories(pairs)
      applyOrder(categories, pairs)
    })

  // Sharing and members go to the service directly.
  const guarded = <T>(logText: string, action: () => Promise<T>) =>
    logged(logText, async () => {
      requireSignIn()
      return action()
    })

  const createShareCode = (categoryId: string) =>
    guarded('Failed to create share code:', async () => (await loadDataApi()).shareApi.createShareCode(categoryId))
  const getShareCode = (categoryId: string) =>
    guarded('Failed to get share code:', async () => (await loadDataApi()).shareApi.getShareCode(categoryId))
  const verifyShareCode = (code: string) =>
    logged('Failed to verify share code:', async () => (await loadDataApi()).shareApi.verifyShareCode(code))

  const joinByShareCode = (code: string) =>
    guarded('Failed to join by share code:', async () => {
      const answer = await (await loadDataApi()).shareApi.joinByShareCode(code)
      await loadCategories(false)
      await loadGroups(false)
      await loadPhrases(false)
      return answer
    })

  const getCategoryMembers = (categoryId: string): Promise<Member[]> =>
    guarded(
      'Failed to get category members:',
      async () => (await (await loadDataApi()).categoryApi.getMembers(categoryId)) ?? [],
    )
  const updateMemberRole = (categoryId: string, userId: string, role: string) =>
    guarded('Failed to update member role:', async () =>
      (await loadDataApi()).categoryApi.updateMemberRole(categoryId, userId, role),
    )
  const removeMember = (categoryId: string, userId: string) =>
    guarded('Failed to remove member:', async () => {
      await (await loadDataApi()).categoryApi.removeMember(categoryId, userId)
    })

  function clearLists(): void {
    categories.value = []
    groups.value = []
    phrases.value = []
  }

  // Fetched in turn and shown together, so that the list is never drawn
  // with its groups but not yet their phrases, nor the guide out of order.
  async function loadAll(useCache = true): Promise<void> {
    const loaded = {
      categories: await fetchCategories(useCache),
      groups: await fetchGroups(useCache),
      phrases: await fetchPhrases(useCache),
    }
    categories.value = loaded.categories
    groups.value = loaded.groups
    phrases.value = loaded.phrases
    putGuideFirst()
  }

  return {
    categories,
    groups,
    phrases,
    loadCategories,
    loadGroups,
    loadPhrases,
    searchPhrases,
    addPhrase,
    updatePhrase,
    deletePhrase,
    movePhraseToGroup,
    copyPhraseToGroup,
    reorderPhrases,
    pinPhraseToTop,
    addGroup,
    updateGroup,
    deleteGroup,
    reorderGroups,
    addCategory,
    updateCategory,
    deleteCategory,
    reorderCategories,
    createShareCode,
    getShareCode,
    verifyShareCode,
    joinByShareCode,
    getCategoryMembers,
    updateMemberRole,
    removeMember,
    clearLists,
    loadAll,
    putGuideFirst,
  }
}
