// The library store: the three lists and the actions that read and change
// them. A guest reads the guest database directly and may change nothing; a
// signed-in user's reads and changes go through that user's synchronisation
// service, which changes the service first. The lists change in memory only
// after the service call succeeded; a change of the phrase list hands it to
// the phrase hotkeys.
import { defineStore } from 'pinia'
import { computed, ref, toRaw, watch, type Ref } from 'vue'
import { isSignInExpired } from '../api/serviceFailure'
import type { Category, CategoryInput, Group, GroupInput, Phrase, PhraseInput, ReorderPair } from '../api/types'
import { withGuideFirst } from '../db/guideOrder'
import { getLocalDatabase, STORES } from '../db/localDatabase'
import { onLocalSaveFailure } from '../db/localSaveFailure'
import type { SyncService } from '../db/syncService'
import { logged } from '../host/log'
import { loginRequired } from '../library/guestRefusal'
import { bySortOrder, withRecordAdded } from '../library/sortOrder'
import { useAppStore } from './app'
import { getSyncService } from '../db/lazySyncService'
import { loadDataApi } from '../api/lazyDataApi'
import { usePhraseHotkeysStore } from './phraseHotkeys'
import { useSessionStore } from './session'

export const PHRASE_NOT_FOUND = '短语不存在'

// The three lists, each named as its store.
type ListKind = typeof STORES.CATEGORIES | typeof STORES.GROUPS | typeof STORES.PHRASES
const LIST_KINDS: ListKind[] = [STORES.CATEGORIES, STORES.GROUPS, STORES.PHRASES]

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

// The records of `read` that `held` lacks or holds otherwise.
function unlike<T extends { id: string }>(held: T[], read: T[]): T[] {
  const byId = new Map(held.map((record) => [record.id, JSON.stringify(record)]))
  return read.filter((record) => byId.get(record.id) !== JSON.stringify(record))
}

function applyOrder<T extends { id: string; sort_order: number }>(list: Ref<T[]>, pairs: ReorderPair[]): void {
  const orders = new Map(pairs.map((pair) => [pair.id, pair.sort_order]))
  for (const record of list.value) {
    const order = orders.get(record.id)
    if (order !== undefined) record.sort_order = order
  }
  list.value = bySortOrder(plain(list))
}

export const useLibraryStore = defineStore('library', () => {
  const session = useSessionStore()
  const hotkeys = usePhraseHotkeysStore()
  const currentUserId = () => session.user?.id || null
  // Whose library this is: only a signed-in user's may change.
  const isLoggedIn = computed(() => session.isLoggedIn)
  const sync = (): Promise<SyncService> => getSyncService(currentUserId())

  const categories = ref<Category[]>([])
  const groups = ref<Group[]>([])
  const phrases = ref<Phrase[]>([])

  // After a change of the phrase list its hotkeys follow.
  const registerHotkeys = () => hotkeys.registerAllPhraseShortcuts(phrases.value)

  // A guarded change: the guest check, then the action, logged on failure.
  const change = <T>(logText: string, action: (service: SyncService) => Promise<T>) =>
    logged(logText, async () => {
      if (!session.isLoggedIn) throw loginRequired()
      return action(await sync())
    })

  async function guestList<T extends { sort_order?: number }>(store: ListKind): Promise<T[]> {
    const db = await getLocalDatabase(null)
    return bySortOrder(await db.getAll<T>(store))
  }

  // Whose library each list holds: a user's id, null for the guest's,
  // undefined when it was set some other way.
  const listOwners: Record<ListKind, string | null | undefined> = {
    categories: undefined,
    groups: undefined,
    phrases: undefined,
  }

  interface Fetched<T> {
    kind: ListKind
    owner: string | null
    // Null when the read failed.
    list: T[] | null
  }

  // A list read that fails is logged and answers no list; a sign-in the
  // service refused is told once, as at start.
  async function fetchList<T extends { sort_order?: number }>(
    kind: ListKind,
    fromService: (service: SyncService) => Promise<T[]>,
    logText: string,
  ): Promise<Fetched<T>> {
    const owner = session.isLoggedIn ? currentUserId() : null
    try {
      const list = session.isLoggedIn ? await fromService(await sync()) : await guestList<T>(kind)
      return { kind, owner, list }
    } catch (error) {
      console.error(logText, error)
      if (isSignInExpired(error)) session.signInExpired = true
      return { kind, owner, list: null }
    }
  }

  // A failed read keeps the list the page has rather than showing an empty
  // library, but only the same user's: another user's is never shown.
  function take<T>(list: Ref<T[]>, fetched: Fetched<T>): void {
    if (fetched.list) list.value = fetched.list
    else if (listOwners[fetched.kind] !== fetched.owner) list.value = []
    listOwners[fetched.kind] = fetched.owner
  }

  const fetchCategories = (useCache: boolean) =>
    fetchList('categories', (s) => s.getCategories(useCache), 'Failed to load categories:')
  const fetchGroups = (useCache: boolean) => fetchList('groups', (s) => s.getGroups(useCache), 'Failed to load groups:')
  const fetchPhrases = (useCache: boolean) =>
    fetchList('phrases', (s) => s.getPhrases(useCache), 'Failed to load phrases:')

  async function loadCategories(useCache = true): Promise<void> {
    take(categories, await fetchCategories(useCache))
  }
  async function loadGroups(useCache = true): Promise<void> {
    take(groups, await fetchGroups(useCache))
    putGuideFirst()
  }
  async function loadPhrases(useCache = true): Promise<void> {
    take(phrases, await fetchPhrases(useCache))
    putGuideFirst()
  }

  // A guest's guide group in the interface language goes before the other
  // four; the records keep their sort_order.
  function putGuideFirst(): void {
    if (!session.isLoggedIn) groups.value = withGuideFirst(plain(groups), plain(phrases), useAppStore().locale)
  }

  async function searchPhrases(text: string): Promise<Phrase[]> {
    if (!session.isLoggedIn) return []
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
      const created = append(phrases, await s.phrases.create(data))
      await registerHotkeys()
      return created
    })

  const updatePhrase = (id: string, data: Partial<PhraseInput>) =>
    change('Failed to update phrase:', async (s) => {
      replaceById(phrases.value, await s.phrases.update(id, data))
      await registerHotkeys()
    })

  const deletePhrase = (id: string) =>
    change('Failed to delete phrase:', async (s) => {
      await s.phrases.delete(id)
      phrases.value = plain(phrases).filter((p) => p.id !== id)
      await registerHotkeys()
    })

  const movePhraseToGroup = (id: string, groupId: string) =>
    change('Failed to move phrase to group:', async (s) => {
      replaceById(phrases.value, await s.movePhrase(id, groupId))
    })

  const copyPhraseToGroup = (id: string, groupId: string) =>
    change('Failed to copy phrase to group:', async (s) => {
      const created = append(phrases, await s.copyPhrase(id, groupId))
      await registerHotkeys()
      return created
    })

  const reorderPhrases = (pairs: ReorderPair[]) =>
    change('Failed to reorder phrases:', async (s) => {
      await s.phrases.reorder(pairs)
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
      await s.phrases.reorder(pairs)
      applyOrder(phrases, pairs)
    })

  const addGroup = (data: GroupInput) =>
    change('Failed to add group:', async (s) => append(groups, await s.groups.create(data)))

  const updateGroup = (id: string, data: Partial<GroupInput>) =>
    change('Failed to update group:', async (s) => {
      replaceById(groups.value, await s.groups.update(id, data))
    })

  const deleteGroup = (id: string) =>
    change('Failed to delete group:', async (s) => {
      await s.groups.delete(id)
      groups.value = plain(groups).filter((g) => g.id !== id)
      phrases.value = plain(phrases).filter((p) => p.group_id !== id)
      await registerHotkeys()
    })

  const reorderGroups = (pairs: ReorderPair[]) =>
    change('Failed to reorder groups:', async (s) => {
      await s.groups.reorder(pairs)
      applyOrder(groups, pairs)
    })

  const addCategory = (data: CategoryInput) =>
    change('Failed to add category:', async (s) => append(categories, await s.categories.create(data)))

  const updateCategory = (id: string, data: Partial<CategoryInput>) =>
    change('Failed to update category:', async (s) => {
      replaceById(categories.value, await s.categories.update(id, data))
    })

  const deleteCategory = (id: string) =>
    change('Failed to delete category:', async (s) => {
      await s.categories.delete(id)
      categories.value = plain(categories).filter((c) => c.id !== id)
      const removedGroups = new Set(groups.value.filter((g) => g.category_id === id).map((g) => g.id))
      groups.value = plain(groups).filter((g) => !removedGroups.has(g.id))
      phrases.value = plain(phrases).filter((p) => p.group_id === null || !removedGroups.has(p.group_id))
      await registerHotkeys()
    })

  const reorderCategories = (pairs: ReorderPair[]) =>
    change('Failed to reorder categories:', async (s) => {
      await s.categories.reorder(pairs)
      applyOrder(categories, pairs)
    })

  function clearLists(): void {
    categories.value = []
    groups.value = []
    phrases.value = []
    for (const kind of LIST_KINDS) listOwners[kind] = undefined
  }

  // Fetched in turn and shown together, so that the list is never drawn
  // with its groups but not yet their phrases, nor the guide out of order.
  async function loadAll(useCache = true): Promise<void> {
    const loaded = {
      categories: await fetchCategories(useCache),
      groups: await fetchGroups(useCache),
      phrases: await fetchPhrases(useCache),
    }
    take(categories, loaded.categories)
    take(groups, loaded.groups)
    take(phrases, loaded.phrases)
    putGuideFirst()
  }

  // A guest sees the guide group of the interface language first.
  watch(() => useAppStore().locale, putGuideFirst, { flush: 'sync' })

  // Reads the service into the local copy, then the lists from it.
  async function syncData(force = false): Promise<{ success: true } | undefined> {
    if (!session.isLoggedIn) {
      console.warn('Sync skipped: nobody is signed in')
      return undefined
    }
    // A fixed log text, kept as written.
    return logged('同步失败:', async () => {
      await readService(force)
      return { success: true as const }
    })
  }

  async function readService(force: boolean): Promise<void> {
    await (await sync()).syncAll(force)
    await loadAll(true)
  }

  // The service's categories and groups, read now, take the place of the
  // lists; the local copy takes those it lacks or holds otherwise. A failure
  // to reach the service is passed on, for the import that asked to log it
  // once. An import matches against these.
  async function readCategoriesAndGroups(): Promise<void> {
    if (!session.isLoggedIn) throw loginRequired()
    const { categoryApi, groupApi } = await loadDataApi()
    const [readCategories, readGroups] = await Promise.all([categoryApi.getAll(), groupApi.getAll()])
    const changed = {
      categories: unlike(plain(categories), readCategories),
      groups: unlike(plain(groups), readGroups),
    }
    categories.value = bySortOrder(readCategories)
    groups.value = bySortOrder(readGroups)
    await (await sync()).keepRead(changed)
  }

  // The service's phrases of the given groups, read now, take the place of
  // those the list holds; the local copy takes those it lacks or holds
  // otherwise. The rest of the library is not read.
  async function readPhrasesOfGroups(groupIds: string[]): Promise<void> {
    if (!session.isLoggedIn) throw loginRequired()
    const { phraseApi } = await loadDataApi()
    const read = (await Promise.all(groupIds.map((id) => phraseApi.getByGroup(id)))).flat()
    const wanted = new Set(groupIds)
    const inGroups = (p: Phrase) => p.group_id !== null && wanted.has(p.group_id)
    const changed = unlike(plain(phrases).filter(inGroups), read)
    phrases.value = bySortOrder([...plain(phrases).filter((p) => !inGroups(p)), ...read])
    await (await sync()).keepRead({ phrases: changed })
    if (changed.length) await registerHotkeys()
  }

  // The phrases added inside `work` answer once the service has taken them;
  // their local writes are gathered into few transactions and have ended
  // when this settles.
  async function gatherPhraseWrites<T>(work: () => Promise<T>): Promise<T> {
    if (!session.isLoggedIn) return work()
    return (await sync()).writePhrasesBehind(work)
  }

  const clearAllData = () =>
    logged('Failed to clear all data:', async () => {
      await (await sync()).clearAllData()
      clearLists()
      await registerHotkeys()
    })

  return {
    isLoggedIn,
    categories,
    groups,
    phrases,
    loadCategories,
    loadGroups,
    loadPhrases,
    loadAll,
    clearLists,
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
    syncData,
    readCategoriesAndGroups,
    readPhrasesOfGroups,
    gatherPhraseWrites,
    clearAllData,
    // The import watches its local writes through this.
    onLocalSaveFailure,
  }
})
