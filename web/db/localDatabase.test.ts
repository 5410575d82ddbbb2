import 'fake-indexeddb/auto'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeIpc } from '../host/fakeIpc.testkit'
import { roomNeededFor } from '../host/storageFolder'
import {
  charactersOf,
  getLocalDatabase,
  LOCAL_WAIT_BOUND_MS,
  LocalDatabase,
  localDatabaseName,
  STORES,
  type StoreName,
} from './localDatabase'

// Every test works on a database of its own.
const freshDatabase = () => getLocalDatabase(`u-${crypto.randomUUID()}`)

afterEach(() => {
  vi.restoreAllMocks()
})

describe('database names', () => {
  it.each([
    [null, 'VelbrookDB_guest'],
    [undefined, 'VelbrookDB_guest'],
    ['', 'VelbrookDB_guest'],
    ['42', 'VelbrookDB_42'],
    ['a1b2', 'VelbrookDB_a1b2'],
  ])('user %j opens %s', (userId, name) => {
    expect(localDatabaseName(userId)).toBe(name)
  })

  it('hands out one opened database per name, also to callers that arrive during the open', async () => {
    const [first, second] = await Promise.all([getLocalDatabase('same-user'), getLocalDatabase('same-user')])
    expect(first).toBe(second)
    expect(await getLocalDatabase('same-user')).toBe(first)
    expect(first.dbName).toBe('VelbrookDB_same-user')
    expect(await getLocalDatabase('')).toBe(await getLocalDatabase(null))
  })

  it('forgets a failed open, so the next call opens again', async () => {
    vi.spyOn(indexedDB, 'open').mockImplementationOnce(() => {
      throw new Error('boom')
    })
    await expect(getLocalDatabase('retry-user')).rejects.toThrow('Failed to open IndexedDB')
    const db = await getLocalDatabase('retry-user')
    expect(db.db).not.toBeNull()
  })
})

describe('schema', () => {
  it('creates the five stores with their key paths and indexes, once', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const name = `schema-${crypto.randomUUID()}`
    const first = new LocalDatabase(name)
    const connection = await first.init()
    expect([...connection.objectStoreNames].sort()).toEqual([
      'categories',
      'groups',
      'phrases',
      'recent_gifs',
      'sync_status',
    ])
    const shape = (store: StoreName) => {
      const objectStore = connection.transaction(store).objectStore(store)
      return [objectStore.keyPath, [...objectStore.indexNames].sort()]
    }
    expect(shape(STORES.CATEGORIES)).toEqual(['id', ['sort_order', 'updated_at', 'user_id']])
    expect(shape(STORES.GROUPS)).toEqual(['id', ['category_id', 'sort_order', 'updated_at', 'user_id']])
    expect(shape(STORES.PHRASES)).toEqual(['id', ['group_id', 'sort_order', 'updated_at', 'user_id']])
    expect(shape(STORES.SYNC_STATUS)).toEqual(['key', []])
    expect(shape(STORES.RECENT_GIFS)).toEqual(['id', ['used_at', 'user_id']])
    expect(log).toHaveBeenCalledWith('IndexedDB schema created/updated')

    log.mockClear()
    await new LocalDatabase(name).init()
    expect(log).not.toHaveBeenCalledWith('IndexedDB schema created/updated')
    expect(log).toHaveBeenCalledWith('IndexedDB initialized successfully')
  })
})

describe('operations', () => {
  it.each([
    ['put', (db: LocalDatabase) => db.put(STORES.PHRASES, { id: 'a' })],
    ['putBatch', (db: LocalDatabase) => db.putBatch(STORES.PHRASES, [{ id: 'a' }])],
    ['get', (db: LocalDatabase) => db.get(STORES.PHRASES, 'a')],
    ['getAll', (db: LocalDatabase) => db.getAll(STORES.PHRASES)],
    ['getByIndex', (db: LocalDatabase) => db.getByIndex(STORES.PHRASES, 'group_id', 'g')],
    ['delete', (db: LocalDatabase) => db.delete(STORES.PHRASES, 'a')],
    ['deleteBatch', (db: LocalDatabase) => db.deleteBatch(STORES.PHRASES, ['a'])],
    ['clear', (db: LocalDatabase) => db.clear(STORES.PHRASES)],
    ['count', (db: LocalDatabase) => db.count(STORES.PHRASES)],
  ])('%s before init fails with "Database not initialized"', async (_name, operation) => {
    await expect(operation(new LocalDatabase('never-opened'))).rejects.toThrow('Database not initialized')
  })

  it('reads back what it wrote: key order, missing keys, counts', async () => {
    const db = await freshDatabase()
    expect(await db.count(STORES.PHRASES)).toBe(0)
    expect(await db.getAll(STORES.PHRASES)).toEqual([])
    expect(await db.put(STORES.PHRASES, { id: 'b', text: 'B' })).toBe('b')
    await db.putBatch(STORES.PHRASES, [
      { id: 'c', text: 'C' },
      { id: 'a', text: 'A' },
    ])
    expect((await db.getAll(STORES.PHRASES)).map((p) => p.id)).toEqual(['a', 'b', 'c'])
    expect(await db.get(STORES.PHRASES, 'b')).toEqual({ id: 'b', text: 'B' })
    expect(await db.get(STORES.PHRASES, 'zzz')).toBeUndefined()
    expect(await db.count(STORES.PHRASES)).toBe(3)
    await db.deleteBatch(STORES.PHRASES, ['a', 'c'])
    await db.delete(STORES.PHRASES, 'b')
    expect(await db.count(STORES.PHRASES)).toBe(0)
  })

  it('resolves empty batches at once', async () => {
    const db = await freshDatabase()
    const empty: object[] = []
    expect(await db.putBatch(STORES.GROUPS, empty)).toBe(empty)
    await expect(db.deleteBatch(STORES.GROUPS, [])).resolves.toBeUndefined()
  })

  it('refuses a record without its key and writes nothing', async () => {
    const db = await freshDatabase()
    await expect(db.put(STORES.PHRASES, { text: 'no id' })).rejects.toMatchObject({ name: 'DataError' })
    expect(await db.count(STORES.PHRASES)).toBe(0)
  })

  it('keeps the elements of a batch issued before one without a key, and none after it', async () => {
    const db = await freshDatabase()
    const records = [{ id: '1' }, { id: '2' }, { text: 'third' }, { id: '4' }, { id: '5' }]
    await expect(db.putBatch(STORES.PHRASES, records)).rejects.toMatchObject({ name: 'DataError' })
    expect((await db.getAll(STORES.PHRASES)).map((p) => p.id)).toEqual(['1', '2'])
  })

  it('replaces a store in one transaction, or not at all', async () => {
    const db = await freshDatabase()
    await db.putBatch(STORES.CATEGORIES, [{ id: 'old-1' }, { id: 'old-2' }])
    await db.replaceAll(STORES.CATEGORIES, [{ id: 'new-1' }])
    expect((await db.getAll(STORES.CATEGORIES)).map((c) => c.id)).toEqual(['new-1'])

    await expect(db.replaceAll(STORES.CATEGORIES, [{ id: 'new-2' }, { name: 'no id' }])).rejects.toMatchObject({
      name: 'DataError',
    })
    expect((await db.getAll(STORES.CATEGORIES)).map((c) => c.id)).toEqual(['new-1'])
  })

  it('finds records by index, leaving out those whose field is null or missing', async () => {
    const db = await freshDatabase()
    await db.putBatch(STORES.GROUPS, [
      { id: 'g1', category_id: 'c1', sort_order: 2 },
      { id: 'g2', category_id: 'c2', sort_order: 1 },
      { id: 'g3', category_id: null },
      { id: 'g4' },
      { id: 'g5', category_id: 'c1', sort_order: 1 },
    ])
    const ids = async (index: string, value: IDBValidKey | null) =>
      (await db.getByIndex(STORES.GROUPS, index, value)).map((g) => g.id)
    expect(await ids('category_id', 'c1')).toEqual(['g1', 'g5'])
    expect(await ids('category_id', 'none')).toEqual([])
    expect(await ids('category_id', null)).toEqual(['g1', 'g5', 'g2'])
    expect(await ids('sort_order', null)).toEqual(['g2', 'g5', 'g1'])
  })

  it('empties all five stores with clearAll', async () => {
    const db = await freshDatabase()
    await db.put(STORES.CATEGORIES, { id: 'c' })
    await db.put(STORES.GROUPS, { id: 'g' })
    await db.put(STORES.PHRASES, { id: 'p' })
    await db.put(STORES.SYNC_STATUS, { key: 'k', value: true })
    await db.put(STORES.RECENT_GIFS, { id: 'r', user_id: null })
    await db.clearAll()
    for (const store of Object.values(STORES)) expect(await db.count(store)).toBe(0)
  })
})

describe('a connection the engine closed', () => {
  // The engine closes a connection whose storage failed under it.
  function closeByEngine(db: LocalDatabase): void {
    const connection = db.db as IDBDatabase
    connection.close()
    connection.onclose?.call(connection, new Event('close'))
  }

  it.each([
    ['the disk is full', { free_bytes: 4096, writable: true }, /QuotaExceededError|the disk is full/],
    ['the folder cannot be written', { free_bytes: 1e9, writable: false }, /cannot be written/],
  ])('is not opened again while %s; the first write after that is stored', async (_, folder, refusal) => {
    const state = { ...folder }
    installFakeIpc((name) => ({ ok: name === 'get_storage_folder_state', value: state }))
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const db = await freshDatabase()
    closeByEngine(db)
    const open = vi.spyOn(indexedDB, 'open')

    await expect(db.put(STORES.PHRASES, { id: 'while-full' })).rejects.toThrow(refusal)
    await expect(db.getAll(STORES.PHRASES)).rejects.toThrow(refusal)
    expect(open).not.toHaveBeenCalled()

    Object.assign(state, { free_bytes: 1e9, writable: true })
    await db.put(STORES.PHRASES, { id: 'with-room' })
    expect(open).toHaveBeenCalledTimes(1)
    expect(await db.getAll(STORES.PHRASES)).toEqual([{ id: 'with-room' }])
  })
})

describe('room for each write', () => {
  const MiB = 1024 * 1024

  it('refuses a write the free space cannot take before it reaches the engine, and lets a smaller one through', async () => {
    installFakeIpc((name) => ({ ok: name === 'get_storage_folder_state', value: { free_bytes: MiB, writable: true } }))
    const db = await freshDatabase()
    const transaction = vi.spyOn(db.db as IDBDatabase, 'transaction')
    const big = { id: 'big', text: 'x'.repeat(300_000) }
    await expect(db.put(STORES.PHRASES, big)).rejects.toThrow('the disk is full')
    await expect(db.putBatch(STORES.PHRASES, [big, { id: 'small' }])).rejects.toThrow('the disk is full')
    expect(transaction).not.toHaveBeenCalled()
    await db.put(STORES.PHRASES, { id: 'small', text: 'fits' })
    expect(await db.getAll(STORES.PHRASES)).toEqual([{ id: 'small', text: 'fits' }])
  })

  it('with the free space bouncing around what the writes need, stores each write or reports it, never half', async () => {
    const need = roomNeededFor(charactersOf({ id: 'p-00', text: 'x'.repeat(5000) }))
    // Each look finds a little more or a little less than a write needs.
    installFakeIpc((name) => ({
      ok: name === 'get_storage_folder_state',
      value: { free_bytes: need + (Math.random() < 0.5 ? -4096 : 4096), writable: true },
    }))
    const db = await freshDatabase()
    const writes = Array.from({ length: 40 }, (_, n) => {
      const record = { id: `p-${String(n).padStart(2, '0')}`, text: 'x'.repeat(5000) }
      return db.put(STORES.PHRASES, record).then(
        () => ({ id: record.id, stored: true, error: '' }),
        (error: Error) => ({ id: record.id, stored: false, error: error.message }),
      )
    })
    const outcomes = await Promise.all(writes)
    const stored = (await db.getAll<{ id: string; text: string }>(STORES.PHRASES)).map((p) => p.id)
    expect(stored).toEqual(outcomes.filter((o) => o.stored).map((o) => o.id))
    for (const refused of outcomes.filter((o) => !o.stored)) expect(refused.error).toContain('the disk is full')
    expect(outcomes.some((o) => o.stored) && outcomes.some((o) => !o.stored)).toBe(true)
  })

  it('counts the disk full after a commit failed under the engine, until room has come back', async () => {
    vi.resetModules()
    const { getLocalDatabase: freshGet, STORES: stores } = await import('./localDatabase')
    const { ROOM_AFTER_FAILURE_BYTES } = await import('../host/storageFolder')
    const state = { free_bytes: 3 * MiB, writable: true }
    installFakeIpc((name) => ({ ok: name === 'get_storage_folder_state', value: state }))
    const db = await freshGet(`u-${crypto.randomUUID()}`)
    // The engine aborts the commit as it does on a full disk.
    const failing = vi.spyOn(db.db as IDBDatabase, 'transaction').mockImplementationOnce(function (
      this: IDBDatabase,
      ...args
    ) {
      const tx = IDBDatabase.prototype.transaction.apply(this, args)
      const objectStore = tx.objectStore.bind(tx)
      tx.objectStore = (name: string) => {
        const store = objectStore(name)
        store.put = (record: unknown) => {
          const request = IDBObjectStore.prototype.put.call(store, record)
          Object.defineProperty(tx, 'error', { value: new DOMException('Connection is closing.', 'UnknownError') })
          tx.abort()
          return request
        }
        return store
      }
      return tx
    })
    await expect(db.put(stores.PHRASES, { id: 'torn' })).rejects.toThrow('Connection is closing.')
    failing.mockRestore()
    await expect(db.put(stores.PHRASES, { id: 'after' })).rejects.toThrow('the disk is full')
    state.free_bytes += ROOM_AFTER_FAILURE_BYTES
    await db.put(stores.PHRASES, { id: 'with-room' })
    expect((await db.getAll(stores.PHRASES)).map((p: { id: string }) => p.id)).toEqual(['with-room'])
  })
})

describe('waits for the engine', () => {
  afterEach(() => vi.useRealTimers())

  it('a write whose transaction never ends fails after the bound, and no timer is left behind', async () => {
    const db = await freshDatabase()
    const silent = { objectStore: () => ({ put: () => ({}) }) } as unknown as IDBTransaction
    vi.spyOn(db.db as IDBDatabase, 'transaction').mockReturnValue(silent)
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const write = db.put(STORES.PHRASES, { id: 'never' })
    const failed = expect(write).rejects.toThrow(`did not commit a write within ${LOCAL_WAIT_BOUND_MS} ms`)
    await vi.advanceTimersByTimeAsync(LOCAL_WAIT_BOUND_MS - 1)
    let settled = false
    void write.catch(() => (settled = true))
    await Promise.resolve()
    expect(settled).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    await failed
    expect(vi.getTimerCount()).toBe(0)
  })
})
