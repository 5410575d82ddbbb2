// The per-user library cache in the web view's IndexedDB. Each user has a
// database of their own ("VelbrookDB_<id>"); a guest has "VelbrookDB_guest".
// LocalDatabase wraps one connection and turns requests into promises.
import { noteWriteFailedForSpace, storageFolderFault, storageRoomFor } from '../host/storageFolder'

export const DB_NAME_PREFIX = 'VelbrookDB_'
export const DB_VERSION = 1

export const STORES = {
  CATEGORIES: 'categories',
  GROUPS: 'groups',
  PHRASES: 'phrases',
  SYNC_STATUS: 'sync_status',
  RECENT_GIFS: 'recent_gifs',
} as const

export type StoreName = (typeof STORES)[keyof typeof STORES]

interface StoreSchema {
  keyPath: string
  indexes: string[]
}

const SCHEMA: Record<StoreName, StoreSchema> = {
  categories: { keyPath: 'id', indexes: ['user_id', 'sort_order', 'updated_at'] },
  groups: { keyPath: 'id', indexes: ['user_id', 'category_id', 'sort_order', 'updated_at'] },
  phrases: { keyPath: 'id', indexes: ['user_id', 'group_id', 'sort_order', 'updated_at'] },
  sync_status: { keyPath: 'key', indexes: [] },
  recent_gifs: { keyPath: 'id', indexes: ['user_id', 'used_at'] },
}

export interface RecentGif {
  id: string
  user_id: string | null
  gif_id: string
  gif_url: string
  gif_title: string
  gif_preview_url: string
  used_at: string
  created_at: string
  updated_at: string
}

export function localDatabaseName(userId?: string | null): string {
  return DB_NAME_PREFIX + (userId ? userId : 'guest')
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type StoredRecord = any

// The length of the records as stored text: what a write of them needs room
// for (host/storageFolder).
export function charactersOf(records: unknown): number {
  return JSON.stringify(records)?.length ?? 0
}

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    request.onsuccess = () => resolve(request.result)
    request.onerror = () => reject(request.error)
  })
}

// Settles once the transaction has committed, so that a write reported as
// done is really on disk; an aborted transaction rejects with the error of
// the request that caused it.
function committed(tx: IDBTransaction): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    tx.oncomplete = () => resolve()
    tx.onabort = () => reject(tx.error ?? new DOMException('Transaction aborted', 'AbortError'))
  })
}

// The longest wait for the engine to open the database or commit a write. A
// storage that failed under the engine (a full disk) can leave an open or a
// transaction without any answer; the operation then fails as a timeout.
export const LOCAL_WAIT_BOUND_MS = 30_000

function withinBound<T>(waiting: Promise<T>, what: string): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined
  const bound = new Promise<never>((_, reject) => {
    timer = setTimeout(
      () =>
        reject(new DOMException(`The local database did not ${what} within ${LOCAL_WAIT_BOUND_MS} ms`, 'TimeoutError')),
      LOCAL_WAIT_BOUND_MS,
    )
  })
  return Promise.race([waiting, bound]).finally(() => clearTimeout(timer))
}

// A commit that failed in the storage below the engine rather than on the
// records given: the engine says so as a quota error, or only closes the
// connection (measured on a full disk), or never answers.
function failedUnderTheEngine(error: unknown): boolean {
  const name = error instanceof DOMException || error instanceof Error ? error.name : ''
  return ['QuotaExceededError', 'UnknownError', 'InvalidStateError', 'TimeoutError'].includes(name)
}

export class LocalDatabase {
  readonly dbName: string
  db: IDBDatabase | null = null
  // Counts the readwrite transactions started on each store, so that a
  // reader can tell whether a copy it made of a store is still current.
  private readonly writes = new Map<string, number>()
  // The open under way, shared by the operations that wait for it.
  private opening: Promise<IDBDatabase> | null = null
  private wasOpened = false

  constructor(dbName: string) {
    this.dbName = dbName
  }

  writeCount(store: StoreName): number {
    return this.writes.get(store) ?? 0
  }

  init(): Promise<IDBDatabase> {
    return withinBound(this.open(), 'open')
  }

  private open(): Promise<IDBDatabase> {
    return new Promise<IDBDatabase>((resolve, reject) => {
      let request: IDBOpenDBRequest
      try {
        request = indexedDB.open(this.dbName, DB_VERSION)
      } catch {
        reject(new Error('Failed to open IndexedDB'))
        return
      }
      request.onupgradeneeded = () => {
        const db = request.result
        for (const [name, schema] of Object.entries(SCHEMA)) {
          if (db.objectStoreNames.contains(name)) continue
          const store = db.createObjectStore(name, { keyPath: schema.keyPath })
          for (const index of schema.indexes) store.createIndex(index, index, { unique: false })
        }
        console.log('IndexedDB schema created/updated')
      }
      request.onsuccess = () => {
        const db = request.result
        // The engine closes a connection whose storage failed under it (a
        // full disk): the next operation opens a new one instead of failing
        // for the rest of the session.
        db.onclose = () => {
          if (this.db === db) this.db = null
          console.warn(
            'The local database was closed by the engine; it is opened again at the next use once its folder has room',
          )
        }
        this.db = db
        this.wasOpened = true
        console.log('IndexedDB initialized successfully')
        resolve(db)
      }
      request.onerror = () => reject(new Error('Failed to open IndexedDB'))
    })
  }

  getTransaction(store: StoreName | StoreName[], mode: IDBTransactionMode = 'readonly'): IDBTransaction {
    if (!this.db) throw new Error('Database not initialized')
    const tx = this.db.transaction(store, mode)
    if (mode !== 'readonly')
      for (const name of Array.isArray(store) ? store : [store]) this.writes.set(name, this.writeCount(name) + 1)
    return tx
  }

  getStore(store: StoreName, mode: IDBTransactionMode = 'readonly'): IDBObjectStore {
    return this.getTransaction(store, mode).objectStore(store)
  }

  // Whether the engine closed the connection after it had been opened.
  private get closedByEngine(): boolean {
    return !this.db && this.wasOpened
  }

  // Opening the database again while its folder has no room damages it (the
  // engine deletes it at the next start): the operation fails instead, and
  // the first one after room has returned opens it.
  private async reopen(): Promise<void> {
    this.opening ??= this.reopenWhenWritable().finally(() => {
      this.opening = null
    })
    await this.opening
  }

  private async reopenWhenWritable(): Promise<IDBDatabase> {
    const fault = await storageFolderFault()
    if (fault === 'diskFull')
      throw new DOMException('The local database stays closed: the disk is full', 'QuotaExceededError')
    if (fault === 'folderUnwritable')
      throw new DOMException(
        'The local database stays closed: its storage folder cannot be written',
        'InvalidStateError',
      )
    return this.init()
  }

  // A transaction on the connection, opened again first when the engine has
  // closed it (or is closing it), so that one failure of the storage below
  // does not stop every later write of the session.
  private async transaction(stores: StoreName[], mode: IDBTransactionMode): Promise<IDBTransaction> {
    if (this.closedByEngine) await this.reopen()
    try {
      return this.getTransaction(stores, mode)
    } catch (error) {
      if (!this.wasOpened || !(error instanceof DOMException) || error.name !== 'InvalidStateError') throw error
      this.db = null
      await this.reopen()
      return this.getTransaction(stores, mode)
    }
  }

  // Runs one read request; exceptions while starting it become rejections.
  private async read<T>(store: StoreName, issue: (objectStore: IDBObjectStore) => IDBRequest<T>): Promise<T> {
    const tx = await this.transaction([store], 'readonly')
    return requestResult(issue(tx.objectStore(store)))
  }

  // Runs writes in one readwrite transaction and settles when it commits.
  // `characters`: the length of what it stores (charactersOf). An exception
  // while issuing stops the issuing; whether what was issued before it stays
  // is the caller's choice (abortOnThrow).
  private write(
    store: StoreName,
    characters: number,
    issue: (objectStore: IDBObjectStore) => void,
    abortOnThrow = false,
  ): Promise<void> {
    return this.transact([store], characters, (tx) => issue(tx.objectStore(store)), abortOnThrow)
  }

  // Runs writes over several stores in one readwrite transaction: either all
  // of them are committed or none is, so a kill midway leaves the database as
  // it was. `characters`: the length of what it stores. `issue` may start
  // further requests from the callbacks of earlier ones; an exception while
  // issuing aborts the whole transaction.
  writeStores(stores: StoreName[], characters: number, issue: (tx: IDBTransaction) => void): Promise<void> {
    return this.transact(stores, characters, issue, true)
  }

  // A write the engine tries on a full disk leaves a torn record in its log,
  // behind which it writes on once there is room; at the next start it finds
  // the database damaged and deletes it (measured). So each write first asks
  // whether the storage folder has the room it needs, and one that does not
  // fit fails here without reaching the engine.
  private async refuseWithoutRoom(characters: number): Promise<void> {
    if ((await storageRoomFor(characters)) === 'diskFull')
      throw new DOMException('The local database is not written: the disk is full', 'QuotaExceededError')
  }

  private async transact(
    stores: StoreName[],
    characters: number,
    issue: (tx: IDBTransaction) => void,
    abortOnThrow: boolean,
  ): Promise<void> {
    await this.refuseWithoutRoom(characters)
    const tx = await this.transaction(stores, 'readwrite')
    const done = withinBound(committed(tx), 'commit a write')
    done.catch((error) => {
      if (failedUnderTheEngine(error)) noteWriteFailedForSpace()
    })
    try {
      issue(tx)
    } catch (error) {
      if (abortOnThrow) {
        try {
          tx.abort()
        } catch {
          // already finished
        }
      }
      done.catch(() => {})
      return Promise.reject(error)
    }
    return done
  }

  async put(store: StoreName, record: StoredRecord): Promise<IDBValidKey> {
    console.log('put', store, record)
    let key: IDBValidKey | undefined
    await this.write(store, charactersOf(record), (objectStore) => {
      const request = objectStore.put(record)
      request.onsuccess = () => {
        key = request.result
      }
    })
    return key as IDBValidKey
  }

  async putBatch<T extends StoredRecord>(store: StoreName, records: T[]): Promise<T[]> {
    if (records.length === 0) return records
    await this.write(store, charactersOf(records), (objectStore) => {
      for (const record of records) objectStore.put(record)
    })
    return records
  }

  get<T = StoredRecord>(store: StoreName, key: IDBValidKey): Promise<T | undefined> {
    return this.read(store, (objectStore) => objectStore.get(key))
  }

  async getAll<T = StoredRecord>(store: StoreName): Promise<T[]> {
    const records = await this.read(store, (objectStore) => objectStore.getAll())
    return records ?? []
  }

  async getByIndex<T = StoredRecord>(store: StoreName, index: string, value: IDBValidKey | null): Promise<T[]> {
    const records = await this.read(store, (objectStore) => objectStore.index(index).getAll(value))
    return records ?? []
  }

  delete(store: StoreName, key: IDBValidKey): Promise<void> {
    return this.write(store, charactersOf(key), (objectStore) => {
      objectStore.delete(key)
    })
  }

  deleteBatch(store: StoreName, keys: IDBValidKey[]): Promise<void> {
    if (keys.length === 0) return Promise.resolve()
    return this.write(store, charactersOf(keys), (objectStore) => {
      for (const key of keys) objectStore.delete(key)
    })
  }

  clear(store: StoreName): Promise<void> {
    return this.write(store, 0, (objectStore) => {
      objectStore.clear()
    })
  }

  // Replaces every record of the store in one transaction: either the new
  // list is stored in full, or the store keeps what it held before.
  replaceAll(store: StoreName, records: StoredRecord[]): Promise<void> {
    return this.write(
      store,
      charactersOf(records),
      (objectStore) => {
        objectStore.clear()
        for (const record of records) objectStore.put(record)
      },
      true,
    )
  }

  // Empties the five stores in one transaction.
  clearAll(): Promise<void> {
    const stores = Object.values(STORES)
    return this.writeStores(stores, 0, (tx) => {
      for (const store of stores) tx.objectStore(store).clear()
    })
  }

  count(store: StoreName): Promise<number> {
    return this.read(store, (objectStore) => objectStore.count())
  }
}

// One opened database per name for the life of the page. The pending open is
// shared, so callers that arrive while it runs get the same connection; a
// failed open is forgotten and the next call tries again.
const databases = new Map<string, Promise<LocalDatabase>>()

export function getLocalDatabase(userId: string | null = null): Promise<LocalDatabase> {
  const name = localDatabaseName(userId)
  let opening = databases.get(name)
  if (!opening) {
    const database = new LocalDatabase(name)
    opening = database.init().then(() => database)
    databases.set(name, opening)
    const entry = opening
    entry.catch(() => {
      if (databases.get(name) === entry) databases.delete(name)
    })
  }
  return opening
}
