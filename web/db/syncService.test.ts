import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../api/dataApi', () => {
  const part = (...names: string[]) => Object.fromEntries(names.map((name) => [name, vi.fn()]))
  return {
    categoryApi: part('getAll', 'create', 'update', 'delete', 'reorder'),
    groupApi: part('getAll', 'create', 'update', 'delete', 'reorder'),
    phraseApi: part('getAll', 'create', 'update', 'delete', 'move', 'copy', 'reorder'),
    userApi: part('clearData'),
  }
})

import { categoryApi, groupApi, phraseApi, userApi } from '../api/dataApi'
import { STORES, type StoreName } from './localDatabase'
import { onLocalSaveFailure, type LocalSaveFailure } from './localSaveFailure'
import { onCopyShownBehind } from './copyShownBehind'
import { ErrorMessages } from '../api/errorMessages'
import { HttpStatusError, ServiceUnreachableError } from '../api/serviceFailure'
import { getSyncService, SyncService } from './syncService'
import { LIBRARY_READ_KEY, libraryReadMarkKey, staleMarkKey } from './libraryMarks'

const api = {
  categories: vi.mocked(categoryApi),
  groups: vi.mocked(groupApi),
  phrases: vi.mocked(phraseApi),
  user: vi.mocked(userApi),
}

// A promise whose settling the test decides.
function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (reason: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

async function freshService(): Promise<SyncService> {
  return getSyncService(`user-${crypto.randomUUID()}`)
}

const ids = async (service: SyncService, store: StoreName) =>
  (await service.db!.getAll<{ id: string }>(store)).map((record) => record.id).sort()

function serveLists(categories: object[], groups: object[], phrases: object[]) {
  api.categories.getAll.mockResolvedValue(categories as never)
  api.groups.getAll.mockResolvedValue(groups as never)
  api.phrases.getAll.mockResolvedValue(phrases as never)
}

let log: ReturnType<typeof vi.spyOn>
beforeEach(() => {
  vi.resetAllMocks()
  log = vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
})

describe('getSyncService', () => {
  it('shares one guest service for null and empty identifiers, on the guest database', async () => {
    const guest = await getSyncService(null)
    expect(await getSyncService('')).toBe(guest)
    expect(await getSyncService()).toBe(guest)
    expect(guest.db!.dbName).toBe('VelbrookDB_guest')
  })

  it('gives callers that arrive while the service opens the same service', async () => {
    const [a, b] = await Promise.all([getSyncService('u-same'), getSyncService('u-same')])
    expect(a).toBe(b)
    expect(a.db!.dbName).toBe('VelbrookDB_u-same')
  })
})

describe('a local copy emptied under the program', () => {
  // `filled`: local storage says a read of the service had filled the copy
  // (the engine empties a damaged database, local storage keeps the mark);
  // `storageLost`: local storage was lost too.
  it.each([
    ['a copy a read of the service filled, though the library is empty', 'read', true, false, false],
    ['a copy that holds records from before the read mark', 'records', true, false, false],
    ['an empty copy without the read mark, once filled', 'none', true, false, true],
    ['an empty copy never filled (a new or an older installation)', 'none', false, false, false],
    ['an empty copy whose local storage was lost as well', 'none', false, true, true],
  ])('%s: lost %s', async (_, state, filled, storageLost, lost) => {
    const service = await freshService()
    serveLists([], [], [])
    if (state === 'read') await service.syncAll(true)
    if (state === 'records') await service.db!.put(STORES.PHRASES, { id: 'p-old' })
    if (filled) localStorage.setItem(libraryReadMarkKey(service.db!.dbName), 'true')
    else localStorage.removeItem(libraryReadMarkKey(service.db!.dbName))
    expect(await service.localCopyLost(storageLost)).toBe(lost)
    // A lost copy is not trusted: the next sync reads the service and marks it read.
    if (lost) {
      serveLists([{ id: 'c1' }], [], [])
      await service.syncAll()
      expect(api.categories.getAll).toHaveBeenCalledTimes(1)
      expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1'])
      expect(await service.db!.get(STORES.SYNC_STATUS, LIBRARY_READ_KEY)).toBeTruthy()
      expect(await service.localCopyLost()).toBe(false)
    }
  })
})

describe('syncAll', () => {
  it('replaces the three stores with the service lists, dropping records that only exist locally', async () => {
    const service = await freshService()
    await service.db!.putBatch(STORES.CATEGORIES, [{ id: 'local-only' }, { id: 'c1', name: 'old' }])
    await service.db!.put(STORES.PHRASES, { id: 'p-local' })
    serveLists([{ id: 'c1', name: 'new' }, { id: 'c2' }], [{ id: 'g1' }], [{ id: 'p1' }, { id: 'p2' }])

    await service.syncAll(true)

    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1', 'c2'])
    expect(await service.db!.get(STORES.CATEGORIES, 'c1')).toEqual({ id: 'c1', name: 'new' })
    expect(await ids(service, STORES.GROUPS)).toEqual(['g1'])
    expect(await ids(service, STORES.PHRASES)).toEqual(['p1', 'p2'])
    expect(service.isSyncing).toBe(false)
  })

  it('waits for the service when the categories store is empty, even with groups and phrases stored', async () => {
    const service = await freshService()
    await service.db!.put(STORES.GROUPS, { id: 'g-old' })
    serveLists([{ id: 'c1' }], [], [])
    await service.syncAll()
    expect(log).toHaveBeenCalledWith('No cached data, fetching from server...')
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1'])
    expect(await ids(service, STORES.GROUPS)).toEqual([])
  })

  it('answers from the cache at once and refreshes in the background', async () => {
    const service = await freshService()
    await service.db!.put(STORES.CATEGORIES, { id: 'cached' })
    const answer = deferred<never[]>()
    api.categories.getAll.mockReturnValue(answer.promise as never)
    api.groups.getAll.mockResolvedValue([])
    api.phrases.getAll.mockResolvedValue([])

    await service.syncAll()
    expect(log).toHaveBeenCalledWith('Using cached data, updating from server in background...')
    expect(service.isSyncing).toBe(false)
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['cached'])

    answer.resolve([{ id: 'fresh' }] as never)
    await vi.waitFor(async () => expect(await ids(service, STORES.CATEGORIES)).toEqual(['fresh']))
  })

  it('swallows a failing background refresh after a warning', async () => {
    const service = await freshService()
    await service.db!.put(STORES.CATEGORIES, { id: 'cached' })
    serveLists([], [], [])
    api.groups.getAll.mockRejectedValue(new Error('HTTP Error: 500'))
    await service.syncAll()
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledWith('Background sync failed:', expect.any(Error)))
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['cached'])
  })

  it('skips a non-forced call while another waits for the service; a forced call runs beside it', async () => {
    const service = await freshService()
    const answer = deferred<never[]>()
    api.categories.getAll.mockReturnValue(answer.promise as never)
    api.groups.getAll.mockResolvedValue([])
    api.phrases.getAll.mockResolvedValue([])

    const first = service.syncAll()
    await vi.waitFor(() => expect(api.categories.getAll).toHaveBeenCalledTimes(1))
    expect(service.isSyncing).toBe(true)

    await service.syncAll()
    expect(log).toHaveBeenCalledWith('Sync already in progress')
    expect(api.categories.getAll).toHaveBeenCalledTimes(1)

    const forced = service.syncAll(true)
    await vi.waitFor(() => expect(api.categories.getAll).toHaveBeenCalledTimes(2))

    answer.resolve([{ id: 'c1' }] as never)
    await Promise.all([first, forced])
    expect(service.isSyncing).toBe(false)
  })

  it('keeps the guard while the first call runs, even after a forced call beside it has finished', async () => {
    const service = await freshService()
    const slow = deferred<never[]>()
    api.categories.getAll.mockReturnValueOnce(slow.promise as never).mockResolvedValue([{ id: 'c' }] as never)
    api.groups.getAll.mockResolvedValue([])
    api.phrases.getAll.mockResolvedValue([])

    const first = service.syncAll()
    await vi.waitFor(() => expect(api.categories.getAll).toHaveBeenCalledTimes(1))
    await service.syncAll(true)
    expect(service.isSyncing).toBe(true)
    await service.syncAll()
    expect(api.categories.getAll).toHaveBeenCalledTimes(2)

    slow.resolve([] as never)
    await first
    expect(service.isSyncing).toBe(false)
  })

  it('passes a failure on, clears the guard and leaves the stores as they were', async () => {
    const service = await freshService()
    await service.db!.put(STORES.GROUPS, { id: 'g-kept' })
    serveLists([], [], [])
    api.phrases.getAll.mockRejectedValue(new Error('Request timeout, please try again later'))
    await expect(service.syncAll(true)).rejects.toThrow('Request timeout, please try again later')
    expect(console.error).toHaveBeenCalledWith('Sync from server failed:', expect.any(Error))
    expect(service.isSyncing).toBe(false)
    expect(await ids(service, STORES.GROUPS)).toEqual(['g-kept'])
  })

  it('empties the categories store on an empty answer, so the next sync finds no cache', async () => {
    const service = await freshService()
    await service.db!.put(STORES.CATEGORIES, { id: 'c-old' })
    serveLists([], [], [])
    await service.syncAll(true)
    expect(await service.hasCachedData()).toBe(false)
  })
})

describe('updateLocalCache', () => {
  it('never leaves a store empty when writing its new records fails', async () => {
    const service = await freshService()
    await service.db!.putBatch(STORES.PHRASES, [{ id: 'p1' }, { id: 'p2' }])
    await expect(
      service.updateLocalCache({ phrases: [{ id: 'p3' }, { text: 'no id' }] as never }),
    ).rejects.toMatchObject({
      name: 'DataError',
    })
    expect(console.error).toHaveBeenCalledWith('Failed to update local cache:', expect.anything())
    expect(await ids(service, STORES.PHRASES)).toEqual(['p1', 'p2'])
  })

  // A sync that fails (or is killed) while writing must not leave new groups
  // beside old phrases: the three stores change together or not at all.
  it.each([
    ['categories', { categories: [{ id: 'c2' }, { name: 'no id' }] }],
    ['groups', { groups: [{ id: 'g2' }, { name: 'no id' }] }],
    ['phrases', { phrases: [{ id: 'p2' }, { text: 'no id' }] }],
  ])('keeps all three stores as they were when a record of the %s fails', async (_store, bad) => {
    const service = await freshService()
    await service.updateLocalCache({
      categories: [{ id: 'c1' }],
      groups: [{ id: 'g1', category_id: 'c1' }],
      phrases: [{ id: 'p1', group_id: 'g1', text: 'old' }],
    } as never)
    const lists = {
      categories: [{ id: 'c2' }],
      groups: [{ id: 'g2', category_id: 'c2' }],
      phrases: [{ id: 'p2', group_id: 'g2' }],
      ...bad,
    }
    await expect(service.updateLocalCache(lists as never)).rejects.toMatchObject({ name: 'DataError' })
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1'])
    expect(await ids(service, STORES.GROUPS)).toEqual(['g1'])
    expect(await ids(service, STORES.PHRASES)).toEqual(['p1'])
    expect((await service.searchPhrases('old')).map((p) => p.id)).toEqual(['p1'])
  })

  it('touches only the stores whose lists are given', async () => {
    const service = await freshService()
    await service.db!.put(STORES.GROUPS, { id: 'g1' })
    await service.updateLocalCache({ categories: [{ id: 'c1' }] as never })
    expect(await ids(service, STORES.GROUPS)).toEqual(['g1'])
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1'])
  })
})

describe('keepRead', () => {
  it('writes the given records and leaves every other record of the copy in place', async () => {
    const service = await freshService()
    await service.updateLocalCache({
      categories: [{ id: 'c1', name: 'old' } as never],
      groups: [{ id: 'g1' } as never],
      phrases: [
        { id: 'p1', text: 'kept', group_id: 'g1' } as never,
        { id: 'p2', text: 'old', group_id: 'g1' } as never,
      ],
    })
    await service.keepRead({
      categories: [{ id: 'c2', name: 'new' } as never],
      phrases: [{ id: 'p2', text: 'new text', group_id: 'g1' } as never],
    })
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1', 'c2'])
    expect(await ids(service, STORES.GROUPS)).toEqual(['g1'])
    expect(await ids(service, STORES.PHRASES)).toEqual(['p1', 'p2'])
    expect((await service.searchPhrases('new text')).map((p) => p.id)).toEqual(['p2'])
  })
})

describe('list getters', () => {
  it('answers from the cache sorted by sort_order, without asking the service', async () => {
    const service = await freshService()
    await service.db!.putBatch(STORES.GROUPS, [
      { id: 'a', sort_order: 3 },
      { id: 'b', sort_order: 1 },
      { id: 'c', sort_order: 2 },
    ])
    expect((await service.getGroups()).map((g) => g.id)).toEqual(['b', 'c', 'a'])
    expect(api.groups.getAll).not.toHaveBeenCalled()
  })

  it('asks the service for an empty store; an empty answer writes nothing', async () => {
    const service = await freshService()
    api.phrases.getAll.mockResolvedValue([])
    expect(await service.getPhrases()).toEqual([])
    expect(api.phrases.getAll).toHaveBeenCalledTimes(1)
    expect(await service.db!.count(STORES.PHRASES)).toBe(0)
  })

  it('without the cache adds and replaces records, answered in sort_order, but removes none', async () => {
    const service = await freshService()
    await service.db!.putBatch(STORES.CATEGORIES, [
      { id: 'keep', sort_order: 1 },
      { id: 'c1', name: 'old' },
    ])
    api.categories.getAll.mockResolvedValue([
      { id: 'c2', sort_order: 5 },
      { id: 'c1', name: 'new', sort_order: 2 },
    ] as never)
    expect((await service.getCategories(false)).map((c) => c.id)).toEqual(['c1', 'c2'])
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1', 'c2', 'keep'])
    expect(await service.db!.get(STORES.CATEGORIES, 'c1')).toMatchObject({ name: 'new' })
  })

  it('without the cache, an empty answer leaves the stored records in place', async () => {
    const service = await freshService()
    await service.db!.put(STORES.CATEGORIES, { id: 'stored' })
    api.categories.getAll.mockResolvedValue([])
    expect(await service.getCategories(false)).toEqual([])
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['stored'])
  })

  it('passes a service failure on', async () => {
    const service = await freshService()
    api.groups.getAll.mockRejectedValue(new Error('HTTP Error: 502'))
    await expect(service.getGroups()).rejects.toThrow('HTTP Error: 502')
  })
})

describe('phrases created while others are in flight', () => {
  it('are written together, each call settling once its phrase is stored', async () => {
    const service = await freshService()
    const answers = Array.from({ length: 6 }, () => deferred<unknown>())
    answers.forEach((answer) => api.phrases.create.mockReturnValueOnce(answer.promise as never))
    const calls = answers.map((_, i) => service.phrases.create({ text: `t${i}`, group_id: 'g' }))
    const before = service.db!.writeCount(STORES.PHRASES)
    answers.forEach((answer, i) => answer.resolve({ id: `p${i}`, text: `shared ${i}`, group_id: 'g' }))
    expect((await Promise.all(calls)).map((p) => p.id)).toEqual(['p0', 'p1', 'p2', 'p3', 'p4', 'p5'])
    expect(service.db!.writeCount(STORES.PHRASES) - before).toBeLessThanOrEqual(2)
    expect(await ids(service, STORES.PHRASES)).toEqual(['p0', 'p1', 'p2', 'p3', 'p4', 'p5'])
    expect((await service.searchPhrases('shared')).map((p) => p.id)).toEqual(['p0', 'p1', 'p2', 'p3', 'p4', 'p5'])
  })

  it('inside writePhrasesBehind answer before their local write, which are gathered and all ended when it settles', async () => {
    const service = await freshService()
    api.phrases.create.mockImplementation(
      async (input) => ({ id: `p-${input.text}`, text: input.text, group_id: 'g' }) as never,
    )
    const before = service.db!.writeCount(STORES.PHRASES)
    const texts = Array.from({ length: 20 }, (_, i) => `behind ${String(i).padStart(2, '0')}`)
    let storedWhenAnswered = -1
    await service.writePhrasesBehind(async () => {
      // One after the other, as one lane of an import creates them.
      for (const text of texts) await service.phrases.create({ text, group_id: 'g' })
      storedWhenAnswered = (await ids(service, STORES.PHRASES)).length
    })
    expect(storedWhenAnswered).toBeLessThan(texts.length)
    expect(service.db!.writeCount(STORES.PHRASES) - before).toBeLessThanOrEqual(3)
    expect(await ids(service, STORES.PHRASES)).toEqual(texts.map((text) => `p-${text}`))
    expect((await service.searchPhrases('behind')).length).toBe(texts.length)
    // Afterwards a creation waits for its own write again.
    await service.phrases.create({ text: 'after', group_id: 'g' })
    expect(await ids(service, STORES.PHRASES)).toContain('p-after')
  })

  it('report a failed write once, however many phrases it carried', async () => {
    const service = await freshService()
    const failures: LocalSaveFailure[] = []
    const stop = onLocalSaveFailure((failure) => failures.push(failure))
    try {
      api.phrases.create.mockImplementation(async (input) => ({ text: input.text }) as never)
      const before = service.db!.writeCount(STORES.PHRASES)
      await service.writePhrasesBehind(() =>
        Promise.all(Array.from({ length: 6 }, (_, i) => service.phrases.create({ text: `no id ${i}`, group_id: 'g' }))),
      )
      const writes = service.db!.writeCount(STORES.PHRASES) - before
      expect(writes).toBeLessThan(6)
      expect(failures).toHaveLength(writes)
      expect(service.cacheStale).toBe(true)
    } finally {
      stop()
    }
  })

  it('a write that fails is reported, the creation still saved; later ones are stored', async () => {
    const service = await freshService()
    api.phrases.create.mockResolvedValueOnce({ text: 'no id' } as never)
    await expect(service.phrases.create({ text: 'x', group_id: 'g' })).resolves.toEqual({ text: 'no id' })
    expect(service.cacheStale).toBe(true)
    api.phrases.create.mockResolvedValueOnce({ id: 'p1', text: 'fine' } as never)
    await service.phrases.create({ text: 'y', group_id: 'g' })
    expect(await ids(service, STORES.PHRASES)).toEqual(['p1'])
  })
})

describe('changes: the service first, then the local database', () => {
  type Case = [string, (s: SyncService) => Promise<unknown>, () => ReturnType<typeof vi.fn>, StoreName, string]
  const cases: Case[] = [
    [
      'createCategory',
      (s) => s.categories.create({ name: 'n' }),
      () => api.categories.create,
      STORES.CATEGORIES,
      'c-new',
    ],
    [
      'updateCategory',
      (s) => s.categories.update('c-new', { name: 'n' }),
      () => api.categories.update,
      STORES.CATEGORIES,
      'c-new',
    ],
    ['createGroup', (s) => s.groups.create({ name: 'n' }), () => api.groups.create, STORES.GROUPS, 'g-new'],
    ['updateGroup', (s) => s.groups.update('g-new', { name: 'n' }), () => api.groups.update, STORES.GROUPS, 'g-new'],
    [
      'createPhrase',
      (s) => s.phrases.create({ text: 't', group_id: 'g' }),
      () => api.phrases.create,
      STORES.PHRASES,
      'p-new',
    ],
    [
      'updatePhrase',
      (s) => s.phrases.update('p-new', { text: 't' }),
      () => api.phrases.update,
      STORES.PHRASES,
      'p-new',
    ],
    ['movePhrase', (s) => s.movePhrase('p-new', 'g2'), () => api.phrases.move, STORES.PHRASES, 'p-new'],
    ['copyPhrase', (s) => s.copyPhrase('p-old', 'g2'), () => api.phrases.copy, STORES.PHRASES, 'p-new'],
  ]

  it.each(cases)('%s stores and returns the record the service answered', async (_name, run, call, store, id) => {
    const service = await freshService()
    const record = { id, name: 'from service', sort_order: 1 }
    call().mockResolvedValue(record)
    expect(await run(service)).toEqual(record)
    expect(await service.db!.get(store, id)).toEqual(record)
  })

  it.each(cases)('%s leaves the local database as it was when the service fails', async (_name, run, call, store) => {
    const service = await freshService()
    call().mockRejectedValue(new Error('Permission denied'))
    await expect(run(service)).rejects.toThrow('Permission denied')
    expect(await service.db!.count(store)).toBe(0)
  })

  it('answers the change the service accepted when the local step then fails, and reports that', async () => {
    const service = await freshService()
    const reported: LocalSaveFailure[] = []
    const stop = onLocalSaveFailure((failure) => reported.push(failure))
    api.phrases.create.mockResolvedValue({ text: 'a record without an id' } as never)
    await expect(service.phrases.create({ text: 't', group_id: 'g' })).resolves.toEqual({
      text: 'a record without an id',
    })
    stop()
    expect(api.phrases.create).toHaveBeenCalledTimes(1)
    expect(reported).toEqual([{ cause: 'other', detail: expect.stringContaining('DataError') }])
  })

  it('deletes a category with its groups and their phrases, but no group of the default category', async () => {
    const service = await freshService()
    const db = service.db!
    await db.putBatch(STORES.CATEGORIES, [{ id: 'c1' }, { id: 'c2' }])
    await db.putBatch(STORES.GROUPS, [
      { id: 'g1', category_id: 'c1' },
      { id: 'g2', category_id: 'c1' },
      { id: 'g3', category_id: 'c2' },
      { id: 'g-default', category_id: null },
    ])
    await db.putBatch(STORES.PHRASES, [
      { id: 'p1', group_id: 'g1' },
      { id: 'p2', group_id: 'g2' },
      { id: 'p3', group_id: 'g3' },
      { id: 'p4', group_id: 'g-default' },
    ])
    api.categories.delete.mockResolvedValue(null)
    await service.categories.delete('c1')
    expect(api.categories.delete).toHaveBeenCalledWith('c1')
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c2'])
    expect(await ids(service, STORES.GROUPS)).toEqual(['g-default', 'g3'])
    expect(await ids(service, STORES.PHRASES)).toEqual(['p3', 'p4'])
  })

  // The category, its groups and their phrases go together: a phrase delete
  // that fails leaves all of them, so no phrase is left without its group.
  it.each([
    ['deleteCategory', (s: SyncService) => s.categories.delete('c1'), () => api.categories.delete],
    ['deleteGroup', (s: SyncService) => s.groups.delete('g1'), () => api.groups.delete],
  ])('%s removes nothing locally when one of its deletes fails', async (_name, remove, serviceCall) => {
    const service = await freshService()
    await service.updateLocalCache({
      categories: [{ id: 'c1' }],
      groups: [{ id: 'g1', category_id: 'c1' }],
      phrases: [
        { id: 'p1', group_id: 'g1', text: 'kept' },
        { id: 'p2', group_id: 'g1', text: 'kept' },
      ],
    } as never)
    serviceCall().mockResolvedValue(null)
    const deleteRecord = IDBObjectStore.prototype.delete
    vi.spyOn(IDBObjectStore.prototype, 'delete').mockImplementation(function (this: IDBObjectStore, key) {
      if (this.name === STORES.PHRASES && key === 'p2') throw new DOMException('disk full', 'UnknownError')
      return deleteRecord.call(this, key)
    })
    await expect(remove(service)).resolves.toBeUndefined()
    expect(service.cacheStale).toBe(true)
    vi.mocked(IDBObjectStore.prototype.delete).mockRestore()
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1'])
    expect(await ids(service, STORES.GROUPS)).toEqual(['g1'])
    expect(await ids(service, STORES.PHRASES)).toEqual(['p1', 'p2'])
    expect((await service.searchPhrases('kept')).map((p) => p.id)).toEqual(['p1', 'p2'])
  })

  it('deletes a group with its phrases', async () => {
    const service = await freshService()
    await service.db!.putBatch(STORES.GROUPS, [{ id: 'g1' }, { id: 'g2' }])
    await service.db!.putBatch(STORES.PHRASES, [
      { id: 'p1', group_id: 'g1' },
      { id: 'p2', group_id: 'g2' },
    ])
    api.groups.delete.mockResolvedValue(null)
    await service.groups.delete('g1')
    expect(await ids(service, STORES.GROUPS)).toEqual(['g2'])
    expect(await ids(service, STORES.PHRASES)).toEqual(['p2'])
  })

  it.each([
    ['deleteCategory', (s: SyncService) => s.categories.delete('x'), () => api.categories.delete, STORES.CATEGORIES],
    ['deleteGroup', (s: SyncService) => s.groups.delete('x'), () => api.groups.delete, STORES.GROUPS],
    ['deletePhrase', (s: SyncService) => s.phrases.delete('x'), () => api.phrases.delete, STORES.PHRASES],
  ] as const)('%s keeps the local record when the service refuses', async (_name, run, call, store) => {
    const service = await freshService()
    await service.db!.put(store, { id: 'x' })
    call().mockRejectedValue(new Error('Permission denied'))
    await expect(run(service)).rejects.toThrow('Permission denied')
    expect(await service.db!.get(store, 'x')).toEqual({ id: 'x' })
  })

  it.each([
    ['categories', STORES.CATEGORIES, () => api.categories.reorder],
    ['groups', STORES.GROUPS, () => api.groups.reorder],
    ['phrases', STORES.PHRASES, () => api.phrases.reorder],
  ] as const)(
    'reordering %s sends every pair and updates only the records stored locally',
    async (name, store, call) => {
      const service = await freshService()
      await service.db!.putBatch(store, [
        { id: 'a', sort_order: 1 },
        { id: 'b', sort_order: 2 },
      ])
      call().mockResolvedValue(null)
      const pairs = [
        { id: 'b', sort_order: 1 },
        { id: 'missing', sort_order: 2 },
        { id: 'a', sort_order: 3 },
      ]
      await service[name].reorder(pairs)
      expect(call()).toHaveBeenCalledWith(pairs)
      expect(await service.db!.getAll(store)).toEqual([
        { id: 'a', sort_order: 3 },
        { id: 'b', sort_order: 1 },
      ])
    },
  )
})

describe('searchPhrases', () => {
  it.each([
    ['abc', ['text-xAbCx', 'title-ABC']],
    ['file://', ['attachment']],
    ['', ['attachment', 'text-xAbCx', 'title-ABC', 'title-only']],
    ['nothing like it', []],
  ])('searching %j finds %j', async (needle, expected) => {
    const service = await freshService()
    await service.db!.putBatch(STORES.PHRASES, [
      { id: 'title-ABC', title: 'ABC', text: 'plain' },
      { id: 'text-xAbCx', title: null, text: 'say xAbCx now' },
      { id: 'attachment', title: 'Doc', text: 'see\nfile:///tmp/a.pdf' },
      { id: 'title-only', title: 'only a title' },
      { id: 'neither' },
    ])
    expect((await service.searchPhrases(needle)).map((p) => p.id)).toEqual(expected)
  })

  it('sees every write to the phrases store between two searches, whatever road it took', async () => {
    const service = await freshService()
    const db = service.db!
    await db.put(STORES.PHRASES, { id: 'p1', text: 'apple' })
    expect((await service.searchPhrases('apple')).map((p) => p.id)).toEqual(['p1'])

    await db.putBatch(STORES.PHRASES, [{ id: 'p2', text: 'apple pie' }])
    expect((await service.searchPhrases('apple')).map((p) => p.id)).toEqual(['p1', 'p2'])

    const tx = db.getTransaction(STORES.PHRASES, 'readwrite')
    tx.objectStore(STORES.PHRASES).delete('p1')
    await new Promise((resolve) => (tx.oncomplete = resolve))
    expect((await service.searchPhrases('apple')).map((p) => p.id)).toEqual(['p2'])

    await service.clearLocalData()
    expect(await service.searchPhrases('apple')).toEqual([])
  })

  describe('the index kept in step with the writes', () => {
    // Keys out of insertion order, so that a write must land at its place.
    const fixture = () => [
      { id: 'p4', title: 'Apple pie', text: 'bake it', group_id: 'g1', sort_order: 1 },
      { id: 'p2', title: null, text: 'an APPLE a day\nfile:///tmp/apple.png', group_id: 'g1', sort_order: 2 },
      { id: 'p6', title: 'Pear', text: 'ripe', group_id: 'g2', sort_order: 3 },
      { id: 'p8', title: 'no text', group_id: 'g3', sort_order: 4 },
    ]
    const needles = ['', 'apple', 'PEAR', 'file://', 'kiwi', 'ripe']

    type Write = (service: SyncService) => Promise<unknown>
    const answers = (call: ReturnType<typeof vi.fn>, record: object | null) => call.mockResolvedValue(record as never)
    const writes: [string, Write][] = [
      [
        'add',
        (s) => {
          answers(api.phrases.create, { id: 'p5', title: 'Kiwi', text: 'green apple' })
          return s.phrases.create({ text: 'x', group_id: 'g1' })
        },
      ],
      [
        'add before every key',
        (s) => {
          answers(api.phrases.create, { id: 'p0', text: 'kiwi' })
          return s.phrases.create({ text: 'x', group_id: 'g1' })
        },
      ],
      [
        'edit',
        (s) => {
          answers(api.phrases.update, { id: 'p4', title: 'Kiwi pie', text: 'bake it' })
          return s.phrases.update('p4', {})
        },
      ],
      [
        'edit away the title',
        (s) => {
          answers(api.phrases.update, { id: 'p6', text: 'pear' })
          return s.phrases.update('p6', {})
        },
      ],
      [
        'delete',
        (s) => {
          answers(api.phrases.delete, null)
          return s.phrases.delete('p2')
        },
      ],
      [
        'delete an unknown phrase',
        (s) => {
          answers(api.phrases.delete, null)
          return s.phrases.delete('p3')
        },
      ],
      [
        'move',
        (s) => {
          answers(api.phrases.move, { id: 'p6', title: 'Pear', text: 'ripe kiwi', group_id: 'g3' })
          return s.movePhrase('p6', 'g3')
        },
      ],
      [
        'copy',
        (s) => {
          answers(api.phrases.copy, { id: 'p9', title: 'Apple pie', text: 'bake it' })
          return s.copyPhrase('p4', 'g2')
        },
      ],
      [
        'reorder',
        (s) => {
          answers(api.phrases.reorder, null)
          return s.phrases.reorder([
            { id: 'p6', sort_order: 9 },
            { id: 'p4', sort_order: 8 },
          ])
        },
      ],
      [
        'delete a group',
        (s) => {
          answers(api.groups.delete, null)
          return s.groups.delete('g1')
        },
      ],
      [
        'delete a category',
        async (s) => {
          await s.db!.put(STORES.GROUPS, { id: 'g2', category_id: 'c1' })
          answers(api.categories.delete, null)
          await s.categories.delete('c1')
        },
      ],
      [
        'sync',
        (s) => {
          serveLists(
            [{ id: 'c1' }],
            [],
            [
              { id: 'p7', text: 'apple' },
              { id: 'p1', title: 'PEAR' },
              { id: 'p7', text: 'kiwi' },
            ],
          )
          return s.syncAll(true)
        },
      ],
      [
        'sync of an empty library',
        (s) => {
          serveLists([], [], [])
          return s.syncAll(true)
        },
      ],
      [
        'fetch without the cache',
        (s) => {
          answers(api.phrases.getAll, [
            { id: 'p3', text: 'apple' },
            { id: 'p4', text: 'kiwi' },
          ] as never)
          return s.getPhrases(false)
        },
      ],
      ['clear', (s) => s.clearLocalData()],
    ]

    it.each(writes)(
      'after %s, finds what a fresh read of the store finds, without reading it',
      async (_name, write) => {
        const service = await freshService()
        await service.updateLocalCache({ phrases: fixture() as never })
        await service.searchPhrases('warm the index up')
        await write(service)

        const readAll = vi.spyOn(service.db!, 'getAll')
        const kept = []
        for (const needle of needles) kept.push(await service.searchPhrases(needle))
        expect(readAll).not.toHaveBeenCalledWith(STORES.PHRASES)
        readAll.mockRestore()

        const rebuilt = new SyncService(service.userId)
        rebuilt.db = service.db
        for (const [i, needle] of needles.entries())
          expect(kept[i], needle).toEqual(await rebuilt.searchPhrases(needle))
      },
    )

    it('is built by a sync, so that even the first search reads nothing', async () => {
      const service = await freshService()
      serveLists([{ id: 'c1' }], [], fixture())
      await service.syncAll(true)
      const readAll = vi.spyOn(service.db!, 'getAll')
      expect((await service.searchPhrases('apple')).map((p) => p.id)).toEqual(['p2', 'p4'])
      expect(readAll).not.toHaveBeenCalled()
    })

    it('is read when idle after the phrases are listed, so that the first search reads nothing', async () => {
      const service = await freshService()
      await service.db!.putBatch(STORES.PHRASES, fixture())
      const idle = vi.fn<(run: () => void) => number>(() => 1)
      vi.stubGlobal('requestIdleCallback', idle)
      try {
        await service.getPhrases()
        await service.getPhrases()
        expect(idle).toHaveBeenCalledTimes(1)
        const readAll = vi.spyOn(service.db!, 'getAll')
        idle.mock.calls[0][0]()
        expect(readAll).toHaveBeenCalledWith(STORES.PHRASES)
        await readAll.mock.results[0].value
        readAll.mockClear()
        expect((await service.searchPhrases('apple')).map((p) => p.id)).toEqual(['p2', 'p4'])
        expect(readAll).not.toHaveBeenCalled()
        readAll.mockRestore()
        await service.getPhrases()
        expect(idle).toHaveBeenCalledTimes(1)
      } finally {
        vi.unstubAllGlobals()
      }
    })

    it('reads the store again after a write that failed half-way', async () => {
      const service = await freshService()
      await service.updateLocalCache({ phrases: fixture() as never })
      await service.searchPhrases('')
      await expect(
        service.updateLocalCache({ phrases: [{ id: 'p1', text: 'apple' }, { text: 'no id' }] as never }),
      ).rejects.toThrow()
      expect((await service.searchPhrases('apple')).map((p) => p.id)).toEqual(['p2', 'p4'])
    })

    it('takes copies of the records it is given', async () => {
      const service = await freshService()
      const record = { id: 'p1', title: 'Kiwi', text: 'fruit' }
      api.phrases.create.mockResolvedValue(record as never)
      await service.searchPhrases('')
      await service.phrases.create({ text: 'fruit', group_id: 'g' })
      record.title = 'changed'
      expect((await service.searchPhrases('kiwi')).map((p) => p.title)).toEqual(['Kiwi'])
    })
  })

  it('hands out copies, so a caller that changes a result changes no later search', async () => {
    const service = await freshService()
    await service.db!.put(STORES.PHRASES, { id: 'p1', title: 'Kiwi', text: 'fruit' })
    const [hit] = await service.searchPhrases('kiwi')
    hit.title = 'changed'
    expect((await service.searchPhrases('kiwi')).map((p) => p.title)).toEqual(['Kiwi'])
  })

  it('shares only frozen nested values with its hits, so changing one fails and changes no later search', async () => {
    const service = await freshService()
    await service.db!.put(STORES.PHRASES, {
      id: 'p1',
      title: 'Kiwi',
      text: 'fruit',
      permissions: { canEdit: true, tags: ['a'] },
    })
    const [hit] = await service.searchPhrases('kiwi')
    expect(() => (hit.permissions!.canEdit = false)).toThrow(TypeError)
    expect(() => (hit.permissions as unknown as { tags: string[] }).tags.push('b')).toThrow(TypeError)
    expect((await service.searchPhrases('kiwi'))[0].permissions).toEqual({ canEdit: true, tags: ['a'] })
  })

  it('gives an empty list when the local read fails', async () => {
    const service = new SyncService('never-opened')
    expect(await service.searchPhrases('x')).toEqual([])
    expect(console.warn).toHaveBeenCalledWith('Local search failed:', expect.any(Error))
  })
})

describe('clearing', () => {
  async function filled() {
    const service = await freshService()
    for (const store of Object.values(STORES)) {
      await service.db!.put(store, store === STORES.SYNC_STATUS ? { key: 'k', value: 1 } : { id: 'x' })
    }
    return service
  }

  it('clearAllData asks the service first, then empties all five stores', async () => {
    const service = await filled()
    api.user.clearData.mockResolvedValue({ deleted: 3 })
    await service.clearAllData()
    expect(log).toHaveBeenCalledWith('Server data cleared:', { deleted: 3 })
    for (const store of Object.values(STORES)) expect(await service.db!.count(store)).toBe(0)
  })

  it('clearAllData leaves the local database untouched when the service fails', async () => {
    const service = await filled()
    api.user.clearData.mockRejectedValue(new Error('HTTP Error: 500'))
    await expect(service.clearAllData()).rejects.toThrow('HTTP Error: 500')
    expect(console.error).toHaveBeenCalledWith('Failed to clear data:', expect.any(Error))
    for (const store of Object.values(STORES)) expect(await service.db!.count(store)).toBe(1)
  })

  it('clearLocalData empties no store when clearing one of them fails', async () => {
    const service = await filled()
    const clearStore = IDBObjectStore.prototype.clear
    vi.spyOn(IDBObjectStore.prototype, 'clear').mockImplementation(function (this: IDBObjectStore) {
      if (this.name === STORES.RECENT_GIFS) throw new DOMException('disk full', 'UnknownError')
      return clearStore.call(this)
    })
    await expect(service.clearLocalData()).rejects.toBeTruthy()
    vi.mocked(IDBObjectStore.prototype.clear).mockRestore()
    for (const store of Object.values(STORES)) expect(await service.db!.count(store)).toBe(1)
  })

  it('clearLocalData empties the stores without the service', async () => {
    const service = await filled()
    await service.clearLocalData()
    expect(api.user.clearData).not.toHaveBeenCalled()
    for (const store of Object.values(STORES)) expect(await service.db!.count(store)).toBe(0)
  })
})

describe('a local copy that cannot follow the service', () => {
  // The engine's error for a full disk under a transaction that commits.
  const fullDisk = () => new DOMException('The disk is full', 'QuotaExceededError')

  function failPutsWith(error: () => DOMException) {
    const put = IDBObjectStore.prototype.put
    const spy = vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (this: IDBObjectStore, ...args) {
      if (this.name === STORES.PHRASES) throw error()
      return put.apply(this, args as never)
    })
    return () => spy.mockRestore()
  }

  it('saves on a full disk, names the cause, marks the copy stale and rebuilds it at the next read', async () => {
    const service = await freshService()
    const reported: LocalSaveFailure[] = []
    const stop = onLocalSaveFailure((failure) => reported.push(failure))
    api.phrases.create.mockResolvedValue({ id: 'p1', text: 'kept', group_id: 'g', sort_order: 2 } as never)
    const freeSpace = failPutsWith(fullDisk)
    await expect(service.phrases.create({ text: 'kept', group_id: 'g' })).resolves.toMatchObject({ id: 'p1' })
    freeSpace()
    stop()
    expect(reported).toEqual([{ cause: 'diskFull', detail: 'QuotaExceededError: The disk is full' }])
    expect(console.error).toHaveBeenCalledWith(
      'Could not save on this computer: the disk is full. QuotaExceededError: The disk is full',
    )
    expect(localStorage.getItem(staleMarkKey(service.db!.dbName))).toBe('true')
    expect(await service.hasCachedData()).toBe(false)

    // The next read goes to the service and rebuilds the copy, in sort_order.
    serveLists(
      [{ id: 'c1' }],
      [{ id: 'g' }],
      [
        { id: 'p1', text: 'kept', group_id: 'g', sort_order: 2 },
        { id: 'p0', text: 'older', group_id: 'g', sort_order: 1 },
      ],
    )
    expect((await service.getPhrases()).map((p) => p.id)).toEqual(['p0', 'p1'])
    expect(service.cacheStale).toBe(false)
    expect(localStorage.getItem(staleMarkKey(service.db!.dbName))).toBeNull()
    expect(await ids(service, STORES.PHRASES)).toEqual(['p0', 'p1'])
  })

  it('rebuilds a stale copy from the service once a local write succeeds again, without a read of the lists', async () => {
    const service = await freshService()
    api.phrases.create.mockResolvedValue({ id: 'p1', text: 'missed', group_id: 'g', sort_order: 2 } as never)
    const freeSpace = failPutsWith(fullDisk)
    await service.phrases.create({ text: 'missed', group_id: 'g' })
    freeSpace()
    expect(service.cacheStale).toBe(true)

    const served = [
      { id: 'p0', text: 'edited with room', group_id: 'g', sort_order: 1 },
      { id: 'p1', text: 'missed', group_id: 'g', sort_order: 2 },
    ]
    serveLists([{ id: 'c1' }], [{ id: 'g' }], served)
    api.phrases.update.mockResolvedValue(served[0] as never)
    await service.phrases.update('p0', { text: 'edited with room' })
    await vi.waitFor(() => expect(service.cacheStale).toBe(false))
    expect(api.phrases.getAll).toHaveBeenCalledTimes(1)
    expect(await ids(service, STORES.PHRASES)).toEqual(['p0', 'p1'])
    expect(await ids(service, STORES.CATEGORIES)).toEqual(['c1'])
    expect(localStorage.getItem(staleMarkKey(service.db!.dbName))).toBeNull()

    // A copy that is not stale is not read again after a write.
    await service.phrases.update('p0', { text: 'edited with room' })
    expect(api.phrases.getAll).toHaveBeenCalledTimes(1)
  })

  it('keeps the phrases created while its rebuild reads the service (an import into a stale copy)', async () => {
    const service = await freshService()
    api.phrases.create.mockResolvedValueOnce({ id: 'missed', text: 'missed', group_id: 'g' } as never)
    const freeSpace = failPutsWith(fullDisk)
    await service.phrases.create({ text: 'missed', group_id: 'g' })
    freeSpace()
    // The first row's write asks for the rebuild, whose listing is read
    // before the later rows reach the service.
    const listing = deferred<never>()
    serveLists([{ id: 'c1' }], [{ id: 'g' }], [])
    api.phrases.getAll.mockReturnValue(listing.promise)
    const created = (id: string) => ({ id, text: id, group_id: 'g', sort_order: 1 })
    for (const id of ['row-1', 'row-2', 'row-3']) {
      api.phrases.create.mockResolvedValueOnce(created(id) as never)
      await service.phrases.create({ text: id, group_id: 'g' })
    }
    expect(api.phrases.getAll).toHaveBeenCalledTimes(1)
    listing.resolve([
      { id: 'older', text: 'older', group_id: 'g', sort_order: 0 },
      created('missed'),
      created('row-1'),
    ] as never)
    await vi.waitFor(() => expect(service.cacheStale).toBe(false))
    await vi.waitFor(async () =>
      expect(await ids(service, STORES.PHRASES)).toEqual(['missed', 'older', 'row-1', 'row-2', 'row-3']),
    )
    expect((await service.searchPhrases('row')).map((p) => p.id).sort()).toEqual(['row-1', 'row-2', 'row-3'])
  })

  it('a stale copy whose rebuild cannot reach the service stays stale', async () => {
    const service = await freshService()
    api.phrases.create.mockResolvedValue({ id: 'p1', text: 'missed', group_id: 'g' } as never)
    const freeSpace = failPutsWith(fullDisk)
    await service.phrases.create({ text: 'missed', group_id: 'g' })
    freeSpace()
    api.categories.getAll.mockRejectedValue(new Error('Network Error'))
    api.groups.getAll.mockResolvedValue([] as never)
    api.phrases.getAll.mockResolvedValue([] as never)
    api.phrases.update.mockResolvedValue({ id: 'p1', text: 'again', group_id: 'g' } as never)
    await service.phrases.update('p1', { text: 'again' })
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledWith('Background sync failed:', expect.any(Error)))
    expect(service.cacheStale).toBe(true)
    expect(localStorage.getItem(staleMarkKey(service.db!.dbName))).toBe('true')
  })

  describe('a stale copy whose service cannot be read', () => {
    async function staleCopy() {
      const service = await freshService()
      await service.db!.putBatch(STORES.CATEGORIES, [{ id: 'c1' }])
      await service.db!.putBatch(STORES.GROUPS, [{ id: 'g' }])
      await service.db!.putBatch(STORES.PHRASES, [
        { id: 'p2', group_id: 'g', sort_order: 2 },
        { id: 'p1', group_id: 'g', sort_order: 1 },
      ])
      localStorage.setItem(staleMarkKey(service.db!.dbName), 'true')
      const again = new SyncService(service.userId)
      await again.init()
      return again
    }
    const listed = async (service: SyncService, useCache = true) => ({
      categories: (await service.getCategories(useCache)).map((c) => c.id),
      groups: (await service.getGroups(useCache)).map((g) => g.id),
      phrases: (await service.getPhrases(useCache)).map((p) => p.id),
    })

    it.each([
      ['no answer', () => new ServiceUnreachableError('connection refused')],
      ['a failure of its own (500)', () => new HttpStatusError('HTTP Error: 500', 500)],
    ])('%s: shows the copy as it is, told once, asked once per start and again by a fresh read', async (_n, fail) => {
      const service = await staleCopy()
      let told = 0
      const stop = onCopyShownBehind(() => told++)
      api.categories.getAll.mockRejectedValue(fail())
      api.groups.getAll.mockRejectedValue(fail())
      api.phrases.getAll.mockRejectedValue(fail())
      const copy = { categories: ['c1'], groups: ['g'], phrases: ['p1', 'p2'] }
      expect(await listed(service)).toEqual(copy)
      expect(api.categories.getAll).toHaveBeenCalledTimes(1)
      expect(await listed(service, false)).toEqual(copy)
      expect(api.categories.getAll).toHaveBeenCalledTimes(4)
      expect(told).toBe(1)
      expect(service.cacheStale).toBe(true)

      // The service answers again: the next sync rebuilds the copy.
      serveLists([{ id: 'c1' }], [{ id: 'g' }], [{ id: 'p3', group_id: 'g', sort_order: 1 }])
      await service.syncAll()
      expect(service.cacheStale).toBe(false)
      expect(await listed(service)).toEqual({ categories: ['c1'], groups: ['g'], phrases: ['p3'] })
      stop()
    })

    it('passes on a sign-in the service refused (401), showing none of the copy', async () => {
      const service = await staleCopy()
      let told = 0
      const stop = onCopyShownBehind(() => told++)
      api.categories.getAll.mockRejectedValue(new Error(ErrorMessages.authExpired()))
      api.groups.getAll.mockResolvedValue([] as never)
      api.phrases.getAll.mockResolvedValue([] as never)
      await expect(service.getCategories()).rejects.toThrow(ErrorMessages.authExpired())
      stop()
      expect(told).toBe(0)
    })
  })

  it('a new service on the same database does not trust a copy marked stale before', async () => {
    const userId = `user-${crypto.randomUUID()}`
    const first = await getSyncService(userId)
    await first.db!.put(STORES.CATEGORIES, { id: 'old' })
    localStorage.setItem(staleMarkKey(first.db!.dbName), 'true')
    const again = new SyncService(userId)
    await again.init()
    serveLists([{ id: 'fresh' }], [], [])
    expect((await again.getCategories()).map((c) => c.id)).toEqual(['fresh'])
    expect(await ids(again, STORES.CATEGORIES)).toEqual(['fresh'])
  })

  it('opens the database again after the engine closed it, so the next write is stored', async () => {
    const service = await freshService()
    const connection = service.db!.db!
    connection.close()
    connection.onclose?.(new Event('close'))
    api.phrases.create.mockResolvedValue({ id: 'p1', text: 'after', group_id: 'g' } as never)
    await service.phrases.create({ text: 'after', group_id: 'g' })
    expect(service.db!.db).not.toBe(connection)
    expect(await ids(service, STORES.PHRASES)).toEqual(['p1'])
    expect(service.cacheStale).toBe(false)
  })

  it('without any local database keeps working on the service alone, reporting nothing per change', async () => {
    const open = vi.spyOn(indexedDB, 'open').mockImplementation(() => {
      throw new DOMException('Internal error opening backing store', 'UnknownError')
    })
    const service = new SyncService(`user-${crypto.randomUUID()}`)
    const failure = await service.init()
    open.mockRestore()
    expect(failure).toBeTruthy()
    expect(service.db).toBeNull()
    const reported: LocalSaveFailure[] = []
    const stop = onLocalSaveFailure((f) => reported.push(f))
    serveLists(
      [
        { id: 'b', sort_order: 2 },
        { id: 'a', sort_order: 1 },
      ],
      [],
      [],
    )
    expect((await service.getCategories()).map((c) => c.id)).toEqual(['a', 'b'])
    api.categories.create.mockResolvedValue({ id: 'c-new', name: 'n' } as never)
    await expect(service.categories.create({ name: 'n' })).resolves.toMatchObject({ id: 'c-new' })
    stop()
    expect(reported).toEqual([])
  })
})
