// Keeps a user's local database in line with the library on the service.
// Every change goes to the service first and to the local database after it;
// the lists are read from the local cache when it holds any.
import { categoryApi, groupApi, phraseApi, userApi } from '../api/dataApi'
import type {
  Category,
  CategoryInput,
  Group,
  GroupInput,
  Phrase,
  PhraseInput,
  ReorderPair,
} from '../api/types'
import { getLocalDatabase, localDatabaseName, STORES, type LocalDatabase, type StoreName } from './localDatabase'
import { PhraseSearchIndex } from './phraseSearchIndex'
import { bySortOrder } from '../library/sortOrder'

export interface LibraryLists {
  categories?: Category[]
  groups?: Group[]
  phrases?: Phrase[]
}

// Deletes the group and, found by their group_id index, its phrases, inside
// the given transaction.
function removeGroup(tx: IDBTransaction, groupId: IDBValidKey, removed: IDBValidKey[]): void {
  tx.objectStore(STORES.GROUPS).delete(groupId)
  const phrases = tx.objectStore(STORES.PHRASES)
  const keys = phrases.index('group_id').getAllKeys(groupId)
  keys.onsuccess = () => {
    for (const key of keys.result) {
      phrases.delete(key)
      removed.push(key)
    }
  }
}

export class SyncService {
  readonly userId: string | null
  db: LocalDatabase | null = null
  // Number of syncAll calls under way; more than one runs when a forced call
  // overlaps another.
  private runningSyncs = 0
  // The search index and the write count of the phrases store it matches.
  private search: { writes: number; index: PhraseSearchIndex } | null = null
  private searchPreparing = false
  // The created phrases waiting for their local write, and the write before
  // them, which theirs follows.
  private nextPhraseBatch: { records: Phrase[]; written: Promise<void> } | null = null
  private phraseBatchWrite: Promise<void> = Promise.resolve()

  constructor(userId: string | null) {
    this.userId = userId || null
  }

  get isSyncing(): boolean {
    return this.runningSyncs > 0
  }

  async init(): Promise<void> {
    this.db = await getLocalDatabase(this.userId)
  }

  private database(): LocalDatabase {
    if (!this.db) throw new Error('Database not initialized')
    return this.db
  }

  async syncAll(force = false): Promise<void> {
    if (this.isSyncing && !force) {
      console.log('Sync already in progress')
      return
    }
    this.runningSyncs++
    try {
      if (force) {
        console.log('Force refreshing from server...')
        await this.syncFromServer()
      } else if (await this.hasCachedData()) {
        console.log('Using cached data, updating from server in background...')
        void this.syncFromServerInBackground()
      } else {
        console.log('No cached data, fetching from server...')
        await this.syncFromServer()
      }
    } finally {
      this.runningSyncs--
    }
  }

  async hasCachedData(): Promise<boolean> {
    try {
      return (await this.database().count(STORES.CATEGORIES)) > 0
    } catch {
      return false
    }
  }

  async syncFromServer(): Promise<void> {
    console.log('Syncing from server...')
    try {
      const [categories, groups, phrases] = await Promise.all([
        categoryApi.getAll(),
        groupApi.getAll(),
        phraseApi.getAll(),
      ])
      console.log('Data received from server:', {
        categories: categories.length,
        groups: groups.length,
        phrases: phrases.length,
      })
      await this.updateLocalCache({ categories, groups, phrases })
      console.log('Sync completed successfully')
    } catch (error) {
      console.error('Sync from server failed:', error)
      throw error
    }
  }

  async syncFromServerInBackground(): Promise<void> {
    try {
      await this.syncFromServer()
    } catch (error) {
      console.warn('Background sync failed:', error)
    }
  }

  // The given lists replace their stores' records in one transaction over
  // the three stores: a failure or a kill midway leaves the whole library as
  // it was, never new groups beside old phrases.
  async updateLocalCache(lists: LibraryLists): Promise<void> {
    try {
      const db = this.database()
      const given: [StoreName, object[]][] = []
      if (lists.categories) given.push([STORES.CATEGORIES, lists.categories])
      if (lists.groups) given.push([STORES.GROUPS, lists.groups])
      if (lists.phrases) given.push([STORES.PHRASES, lists.phrases])
      if (given.length > 0) {
        const phrases = lists.phrases
        await this.writePhrases(
          () =>
            db.writeStores(
              given.map(([store]) => store),
              (tx) => {
                for (const [store, records] of given) {
                  const objectStore = tx.objectStore(store)
                  objectStore.clear()
                  for (const record of records) objectStore.put(record)
                }
              },
            ),
          (index) => index.replaceAll(phrases ?? []),
          true,
        )
      }
      console.log('Local cache updated successfully')
    } catch (error) {
      console.error('Failed to update local cache:', error)
      throw error
    }
  }

  private async getList<T extends { sort_order?: number }>(
    store: StoreName,
    label: string,
    fetchAll: () => Promise<T[]>,
    useCache: boolean,
    // Writes a list fetched from the service into the store.
    keep: (list: T[]) => Promise<unknown> = (list) => this.database().putBatch(store, list),
  ): Promise<T[]> {
    if (useCache) {
      try {
        const cached = await this.database().getAll<T>(store)
        if (cached.length > 0) return bySortOrder(cached)
      } catch (error) {
        console.warn(`Failed to get cached ${label}:`, error)
      }
    }
    const list = await fetchAll()
    if (list.length > 0) await keep(list)
    return list
  }

  getCategories(useCache = true): Promise<Category[]> {
    return this.getList(STORES.CATEGORIES, 'categories', () => categoryApi.getAll(), useCache)
  }

  getGroups(useCache = true): Promise<Group[]> {
    return this.getList(STORES.GROUPS, 'groups', () => groupApi.getAll(), useCache)
  }

  async getPhrases(useCache = true): Promise<Phrase[]> {
    const phrases = await this.getList(STORES.PHRASES, 'phrases', () => phraseApi.getAll(), useCache, (list) =>
      this.putPhrases(list),
    )
    this.prepareSearchWhenIdle()
    return phrases
  }

  // Without an index the first search reads the whole store while the user
  // types; once the phrases have been listed, it is read when the page has
  // nothing else to do. A failing read shows at the next search.
  private prepareSearchWhenIdle(): void {
    if (this.search || this.searchPreparing) return
    this.searchPreparing = true
    const prepare = () => {
      this.searchPreparing = false
      if (!this.search) this.searchIndex().catch(() => {})
    }
    if (typeof requestIdleCallback === 'function') requestIdleCallback(prepare, { timeout: 2000 })
    else setTimeout(prepare)
  }

  async createCategory(input: CategoryInput): Promise<Category> {
    const category = await categoryApi.create(input)
    await this.database().put(STORES.CATEGORIES, category)
    return category
  }

  async updateCategory(id: string, input: Partial<CategoryInput>): Promise<Category> {
    const category = await categoryApi.update(id, input)
    await this.database().put(STORES.CATEGORIES, category)
    return category
  }

  // Removes the category with its groups and their phrases locally, in one
  // transaction; groups of the default category (category_id null) are never
  // touched.
  async deleteCategory(id: string): Promise<void> {
    await categoryApi.delete(id)
    const removed: IDBValidKey[] = []
    await this.removeLocally((tx) => {
      tx.objectStore(STORES.CATEGORIES).delete(id)
      const groups = tx.objectStore(STORES.GROUPS).index('category_id').getAllKeys(id)
      groups.onsuccess = () => {
        for (const groupId of groups.result) removeGroup(tx, groupId, removed)
      }
    }, removed)
  }

  async createGroup(input: GroupInput): Promise<Group> {
    const group = await groupApi.create(input)
    await this.database().put(STORES.GROUPS, group)
    return group
  }

  async updateGroup(id: string, input: Partial<GroupInput>): Promise<Group> {
    const group = await groupApi.update(id, input)
    await this.database().put(STORES.GROUPS, group)
    return group
  }

  async deleteGroup(id: string): Promise<void> {
    await groupApi.delete(id)
    const removed: IDBValidKey[] = []
    await this.removeLocally((tx) => removeGroup(tx, id, removed), removed)
  }

  // One transaction over categories, groups and phrases; `removed` collects
  // the keys of the phrases it deletes, which then leave the search index.
  private removeLocally(issue: (tx: IDBTransaction) => void, removed: IDBValidKey[]): Promise<void> {
    const db = this.database()
    return this.writePhrases(
      () => db.writeStores([STORES.CATEGORIES, STORES.GROUPS, STORES.PHRASES], issue),
      (index) => index.delete(removed),
    )
  }

  // Runs one write of the phrases store and applies the same change to the
  // search index. The index takes it only when it matched the store before
  // (or the write sets the whole store) and no other write came between;
  // otherwise it is dropped, and the next search reads the store again.
  private async writePhrases(
    write: () => Promise<unknown>,
    apply: (index: PhraseSearchIndex) => void,
    setsWholeStore = false,
  ): Promise<void> {
    const db = this.database()
    const before = db.writeCount(STORES.PHRASES)
    await write()
    const after = db.writeCount(STORES.PHRASES)
    if (after === before) return
    const index =
      this.search?.writes === before ? this.search.index : setsWholeStore ? PhraseSearchIndex.fromStore([]) : null
    if (index && after === before + 1) {
      apply(index)
      this.search = { writes: after, index }
    } else {
      this.search = null
    }
  }

  private putPhrases(phrases: Phrase[]): Promise<void> {
    return this.writePhrases(
      () => this.database().putBatch(STORES.PHRASES, phrases),
      (index) => index.put(phrases),
    )
  }

  private async putPhrase(phrase: Phrase): Promise<Phrase> {
    await this.putPhrases([phrase])
    return phrase
  }

  // Phrases created while the local write before them runs (an import keeps
  // several creations in flight) are written together in the next
  // transaction; each call settles once its own phrase is stored.
  async createPhrase(input: PhraseInput): Promise<Phrase> {
    const phrase = await phraseApi.create(input)
    await this.storeCreatedPhrase(phrase)
    return phrase
  }

  private storeCreatedPhrase(phrase: Phrase): Promise<void> {
    if (!this.nextPhraseBatch) {
      const records: Phrase[] = []
      const written = this.phraseBatchWrite.then(() => {
        this.nextPhraseBatch = null
        return this.putPhrases(records)
      })
      this.phraseBatchWrite = written.catch(() => {})
      this.nextPhraseBatch = { records, written }
    }
    this.nextPhraseBatch.records.push(phrase)
    return this.nextPhraseBatch.written
  }

  async updatePhrase(id: string, input: Partial<PhraseInput>): Promise<Phrase> {
    return this.putPhrase(await phraseApi.update(id, input))
  }

  async deletePhrase(id: string): Promise<void> {
    await phraseApi.delete(id)
    await this.writePhrases(
      () => this.database().delete(STORES.PHRASES, id),
      (index) => index.delete([id]),
    )
  }

  async movePhrase(id: string, targetGroupId: string): Promise<Phrase> {
    return this.putPhrase(await phraseApi.move(id, targetGroupId))
  }

  async copyPhrase(id: string, targetGroupId: string): Promise<Phrase> {
    return this.putPhrase(await phraseApi.copy(id, targetGroupId))
  }

  // Sets the new numbers of the stored records in one transaction; a pair
  // whose record is not stored is skipped. Answers the changed records.
  private async reorderLocally<T extends { sort_order: number }>(store: StoreName, pairs: ReorderPair[]): Promise<T[]> {
    const changed: T[] = []
    await this.database().writeStores([store], (tx) => {
      const objectStore = tx.objectStore(store)
      for (const pair of pairs) {
        const read = objectStore.get(pair.id)
        read.onsuccess = () => {
          const record = read.result as T | undefined
          if (!record) return
          record.sort_order = pair.sort_order
          objectStore.put(record)
          changed.push(record)
        }
      }
    })
    return changed
  }

  async reorderCategories(pairs: ReorderPair[]): Promise<void> {
    await categoryApi.reorder(pairs)
    await this.reorderLocally(STORES.CATEGORIES, pairs)
  }

  async reorderGroups(pairs: ReorderPair[]): Promise<void> {
    await groupApi.reorder(pairs)
    await this.reorderLocally(STORES.GROUPS, pairs)
  }

  async reorderPhrases(pairs: ReorderPair[]): Promise<void> {
    await phraseApi.reorder(pairs)
    let changed: Phrase[] = []
    await this.writePhrases(
      async () => (changed = await this.reorderLocally<Phrase>(STORES.PHRASES, pairs)),
      (index) => index.put(changed),
    )
  }

  // A search of the local cache only, attachment lines included, in store
  // order. Reading every phrase is the slow part, so the index is read from
  // the store once and then kept in step with this service's writes; a
  // write that took another road makes the next search read it again.
  async searchPhrases(text: string): Promise<Phrase[]> {
    try {
      return (await this.searchIndex()).search(text)
    } catch (error) {
      console.warn('Local search failed:', error)
      return []
    }
  }

  private async searchIndex(): Promise<PhraseSearchIndex> {
    const db = this.database()
    const writes = db.writeCount(STORES.PHRASES)
    if (this.search && this.search.writes === writes) return this.search.index
    const index = PhraseSearchIndex.fromStore(await db.getAll<Phrase>(STORES.PHRASES))
    this.search = { writes, index }
    return index
  }

  private clearStores(): Promise<void> {
    return this.writePhrases(
      () => this.database().clearAll(),
      (index) => index.clear(),
      true,
    )
  }

  async clearAllData(): Promise<void> {
    try {
      const answer = await userApi.clearData()
      console.log('Server data cleared:', answer)
      await this.clearStores()
      console.log('All data cleared successfully')
    } catch (error) {
      console.error('Failed to clear data:', error)
      throw error
    }
  }

  async clearLocalData(): Promise<void> {
    try {
      await this.clearStores()
      console.log('Local data cleared successfully')
    } catch (error) {
      console.error('Failed to clear local data:', error)
      throw error
    }
  }
}

// One service per database for the life of the page; callers that arrive
// while the first one opens share it (and its sync guard).
const services = new Map<string, Promise<SyncService>>()

export function getSyncService(userId: string | null = null): Promise<SyncService> {
  const key = localDatabaseName(userId)
  let opening = services.get(key)
  if (!opening) {
    const service = new SyncService(userId)
    opening = service.init().then(() => service)
    services.set(key, opening)
    const entry = opening
    entry.catch(() => {
      if (services.get(key) === entry) services.delete(key)
    })
  }
  return opening
}
