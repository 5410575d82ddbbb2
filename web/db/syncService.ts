// Keeps a user's local database in line with the library on the service:
// the sync that replaces the local copy and the changes of the three kinds,
// each through the service first; the lists are read through
// libraryListReads.ts. The service holds the library; the local copy only
// follows it. When a local write fails the copy is marked stale
// (libraryMarks.ts), and until a sync has rebuilt it the lists come from the
// service, or from the copy as it is while the service cannot be read.
// Without a local database at all (a storage folder that cannot be written)
// everything comes from the service.
import { categoryApi, groupApi, phraseApi, userApi } from '../api/dataApi'
import type { Category, Group, Phrase } from '../api/types'
import { LibraryListReads } from './libraryListReads'
import type { LibraryLists } from './libraryLists'
import {
  LIBRARY_READ_KEY,
  libraryReadMarkKey,
  readMark,
  staleMarkKey,
  writeLibraryReadMark,
  writeStaleMark,
} from './libraryMarks'
import { removeCategory, removeGroup, reorderStored } from './libraryWrites'
import {
  charactersOf,
  getLocalDatabase,
  localDatabaseName,
  STORES,
  type LocalDatabase,
  type StoreName,
} from './localDatabase'
import { engineErrorText, reportLocalSaveFailure } from './localSaveFailure'
import { PhraseCache } from './phraseCache'
import { writeThrough } from './writeThrough'

export class SyncService {
  readonly userId: string | null
  db: LocalDatabase | null = null
  // Every write of the phrases store goes through the cache, which keeps
  // the search index in step with it.
  private readonly cache = new PhraseCache(() => this.database())
  // The reads of the lists, from the local copy or from the service.
  private readonly listReads = new LibraryListReads({
    localCopy: () => this.db,
    cacheStale: () => this.cacheStale,
    database: () => this.database(),
    syncFromServer: () => this.syncFromServer(),
    localWriteFailed: (error) => this.localWriteFailed(error),
  })
  // Number of syncAll calls under way; more than one runs when a forced call
  // overlaps another.
  private runningSyncs = 0
  // The local copy missed a change the service took: it is not read until a
  // sync has rebuilt it.
  cacheStale: boolean
  // Why the local database could not be opened, while it cannot.
  openFailure: unknown = null

  // The rebuild of a stale copy under way, shared by the writes that ask for it.
  private rebuilding: Promise<void> | null = null

  private readonly localOutcome = {
    failed: (error: unknown) => this.localWriteFailed(error),
    written: () => this.rebuildIfStale(),
    begun: (write: () => Promise<unknown>) => {
      for (const writes of this.writesDuringSync) writes.push(write)
    },
  }

  // The local writes begun while a sync reads the service and rebuilds the
  // copy, one list per sync under way: the rebuild replaces the copy with
  // what was read, which may predate them, so they are made again after it.
  private readonly writesDuringSync = new Set<(() => Promise<unknown>)[]>()

  // The local writes of the phrases created inside writePhrasesBehind, while
  // one runs.
  private behind: Promise<void>[] | null = null
  // The last failed local write that was reported: the phrases of one batch
  // share their write, whose failure is reported once.
  private reportedFailure: unknown = undefined

  // Each change of a category, group or phrase (create, update, delete,
  // reorder): the service, then the local database.
  readonly categories = writeThrough(
    categoryApi,
    {
      put: (category: Category) => this.database().put(STORES.CATEGORIES, category),
      remove: (id) => this.cache.remove((tx, removed) => removeCategory(tx, id, removed)),
      reorder: (pairs) => reorderStored(this.database(), STORES.CATEGORIES, pairs),
    },
    this.localOutcome,
  )

  readonly groups = writeThrough(
    groupApi,
    {
      put: (group: Group) => this.database().put(STORES.GROUPS, group),
      remove: (id) => this.cache.remove((tx, removed) => removeGroup(tx, id, removed)),
      reorder: (pairs) => reorderStored(this.database(), STORES.GROUPS, pairs),
    },
    this.localOutcome,
  )

  readonly phrases = writeThrough(
    phraseApi,
    {
      put: (phrase: Phrase) => this.cache.put([phrase]),
      putCreated: (phrase) => this.cache.putCreated(phrase),
      remove: (id) => this.cache.delete(id),
      reorder: (pairs) => this.cache.reorder(pairs),
    },
    {
      ...this.localOutcome,
      writeBehind: () => {
        const behind = this.behind
        return behind && ((stored: Promise<void>) => void behind.push(stored))
      },
    },
  )

  constructor(userId: string | null) {
    this.userId = userId || null
    this.cacheStale = readMark(staleMarkKey(localDatabaseName(this.userId)))
  }

  // Without a local database the changes are kept on the service only; the
  // start-up notice has said so, so the failed writes are not reported again.
  private async localWriteFailed(error: unknown): Promise<void> {
    this.markStale(true)
    if (typeof error === 'object' && error !== null) {
      if (error === this.reportedFailure) return
      this.reportedFailure = error
    }
    if (this.db) await reportLocalSaveFailure(error)
    else console.warn('Local write skipped, no local database:', error)
  }

  // A copy marked stale that takes a write again has room again (a disk that
  // was full): it is rebuilt from the service now, so that it holds the
  // changes it missed before the next start, which may find the service out
  // of reach.
  private rebuildIfStale(): void {
    if (!this.cacheStale || this.rebuilding) return
    console.log('The local copy takes writes again; reading the service to rebuild it')
    this.rebuilding = this.syncFromServerInBackground().finally(() => {
      this.rebuilding = null
    })
  }

  private markStale(stale: boolean): void {
    if (this.cacheStale === stale) return
    this.cacheStale = stale
    writeStaleMark(localDatabaseName(this.userId), stale)
  }

  // Runs `work` with the local writes of the phrases it creates behind their
  // creations: each creation answers once the service has taken it, and its
  // record joins the next transaction of the phrases store, so that a run of
  // creations (an import's) is written in few transactions instead of one
  // each. A failed write is reported as usual. Every write handed over has
  // ended when this settles.
  async writePhrasesBehind<T>(work: () => Promise<T>): Promise<T> {
    if (this.behind) return work()
    const behind: Promise<void>[] = []
    this.behind = behind
    try {
      return await work()
    } finally {
      this.behind = null
      await Promise.all(behind)
    }
  }

  get isSyncing(): boolean {
    return this.runningSyncs > 0
  }

  // A database that cannot be opened leaves the service working on the
  // service alone; the failure is handed back for the start-up notice.
  async init(): Promise<unknown> {
    try {
      this.db = await getLocalDatabase(this.userId)
      this.openFailure = null
      return null
    } catch (error) {
      this.openFailure = error
      console.error(`Local library unavailable, using the service only: ${engineErrorText(error)}`)
      this.db = null
      return error
    }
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
      if (!this.db) await this.init()
      if (force || this.cacheStale || !this.db) {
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

  // Whether the local copy lost the library that a read of the service had
  // left in it (see LIBRARY_READ_KEY); the copy is then marked stale, so that
  // the next read of the lists comes from the service.
  async localCopyLost(localStorageLost = false): Promise<boolean> {
    if (!this.db) return false
    if (!localStorageLost && !readMark(libraryReadMarkKey(this.db.dbName))) return false
    try {
      if (await this.db.get(STORES.SYNC_STATUS, LIBRARY_READ_KEY)) return false
      const stores = [STORES.CATEGORIES, STORES.GROUPS, STORES.PHRASES]
      const counts = await Promise.all(stores.map((store) => this.database().count(store)))
      if (counts.some((count) => count > 0)) return false
    } catch (error) {
      console.warn('The local copy could not be looked at:', error)
      return false
    }
    this.markStale(true)
    return true
  }

  async hasCachedData(): Promise<boolean> {
    if (this.cacheStale) return false
    try {
      return (await this.database().count(STORES.CATEGORIES)) > 0
    } catch {
      return false
    }
  }

  // Reads the three lists from the service and rebuilds the local copy from
  // them; answers the lists, also when the local copy could not take them.
  async syncFromServer(): Promise<Required<LibraryLists>> {
    const begun: (() => Promise<unknown>)[] = []
    this.writesDuringSync.add(begun)
    let lists: Required<LibraryLists>
    try {
      lists = await this.readAndRebuild()
    } finally {
      this.writesDuringSync.delete(begun)
    }
    // Made again without asking for a rebuild: a copy whose rebuild failed
    // would otherwise ask again after every small write that fits.
    for (const write of begun) await this.localWrite(write)
    return lists
  }

  // Whether a local write made outside writeThrough succeeded; a failure is
  // reported as any other.
  private async localWrite(write: () => Promise<unknown>): Promise<boolean> {
    try {
      await write()
      return true
    } catch (error) {
      await this.localWriteFailed(error)
      return false
    }
  }

  // Records read from the service that the local copy lacks or holds
  // otherwise: they are written into it, the rest of the copy is left as it
  // is. A failed write is reported as any other.
  async keepRead(lists: LibraryLists): Promise<void> {
    if (!this.db) return
    const writes: (() => Promise<unknown>)[] = []
    if (lists.categories?.length) writes.push(() => this.database().putBatch(STORES.CATEGORIES, lists.categories!))
    if (lists.groups?.length) writes.push(() => this.database().putBatch(STORES.GROUPS, lists.groups!))
    if (lists.phrases?.length) writes.push(() => this.cache.put(lists.phrases!))
    for (const write of writes) {
      this.localOutcome.begun(write)
      if (await this.localWrite(write)) this.rebuildIfStale()
    }
  }

  private async readAndRebuild(): Promise<Required<LibraryLists>> {
    console.log('Syncing from server...')
    let lists: Required<LibraryLists>
    try {
      const [categories, groups, phrases] = await Promise.all([
        categoryApi.getAll(),
        groupApi.getAll(),
        phraseApi.getAll(),
      ])
      lists = { categories, groups, phrases }
      this.listReads.shownBehind = false
      console.log('Data received from server:', {
        categories: categories.length,
        groups: groups.length,
        phrases: phrases.length,
      })
    } catch (error) {
      console.error('Sync from server failed:', error)
      throw error
    }
    if (!this.db) return lists
    try {
      await this.updateLocalCache(lists)
      this.markStale(false)
      console.log('Sync completed successfully')
    } catch (error) {
      this.localWriteFailed(error)
    }
    return lists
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
        await this.cache.replace(
          () =>
            db.writeStores([...given.map(([store]) => store), STORES.SYNC_STATUS], charactersOf(given), (tx) => {
              for (const [store, records] of given) {
                const objectStore = tx.objectStore(store)
                objectStore.clear()
                for (const record of records) objectStore.put(record)
              }
              tx.objectStore(STORES.SYNC_STATUS).put({ key: LIBRARY_READ_KEY, value: new Date().toISOString() })
            }),
          phrases ?? [],
        )
        writeLibraryReadMark(db.dbName)
      }
      console.log('Local cache updated successfully')
    } catch (error) {
      console.error('Failed to update local cache:', error)
      throw error
    }
  }

  getCategories(useCache = true): Promise<Category[]> {
    return this.listReads.getList('categories', STORES.CATEGORIES, () => categoryApi.getAll(), useCache)
  }

  getGroups(useCache = true): Promise<Group[]> {
    return this.listReads.getList('groups', STORES.GROUPS, () => groupApi.getAll(), useCache)
  }

  async getPhrases(useCache = true): Promise<Phrase[]> {
    const phrases = await this.listReads.getList(
      'phrases',
      STORES.PHRASES,
      () => phraseApi.getAll(),
      useCache,
      (list) => this.cache.put(list),
    )
    if (this.db) this.cache.prepareSearchWhenIdle()
    return phrases
  }

  movePhrase(id: string, targetGroupId: string): Promise<Phrase> {
    return this.phrases.through(() => phraseApi.move(id, targetGroupId))
  }

  copyPhrase(id: string, targetGroupId: string): Promise<Phrase> {
    return this.phrases.through(() => phraseApi.copy(id, targetGroupId))
  }

  // A search of the local cache only; the service is not asked.
  searchPhrases(text: string): Promise<Phrase[]> {
    return this.cache.find(text)
  }

  async clearAllData(): Promise<void> {
    try {
      const answer = await userApi.clearData()
      console.log('Server data cleared:', answer)
      await this.cache.clearAll()
      console.log('All data cleared successfully')
    } catch (error) {
      console.error('Failed to clear data:', error)
      throw error
    }
  }

  async clearLocalData(): Promise<void> {
    try {
      await this.cache.clearAll()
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
