import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../db/syncService', async () => (await import('./storeFakes.testkit')).syncServiceModule)
vi.mock('../db/localDatabase', async () => (await import('./storeFakes.testkit')).localDatabaseModule)

import { useSessionStore } from './session'
import { setUpStoreTest, syncFor } from './storeFakes.testkit'
import { AUTO_SYNC_INTERVAL_MS, useSyncStore } from './sync'

beforeEach(async () => {
  await setUpStoreTest()
  Object.assign(useSessionStore(), { user: { id: 'u1' }, isLoggedIn: true })
})

afterEach(() => {
  useSyncStore().stopAutoSync()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('automatic synchronisation', () => {
  it('does not overlap runs', async () => {
    const sync = useSyncStore()
    let finish!: () => void
    syncFor('u1').syncAll.mockImplementationOnce(() => new Promise<undefined>((r) => (finish = () => r(undefined))))
    const first = sync.performAutoSync()
    await vi.waitFor(() => expect(syncFor('u1').syncAll).toHaveBeenCalledTimes(1))
    await sync.performAutoSync()
    expect(syncFor('u1').syncAll).toHaveBeenCalledTimes(1)
    finish()
    await first
    expect(sync.isSyncing).toBe(false)
  })

  it('runs every interval while signed in, and no more once stopped', async () => {
    vi.useFakeTimers()
    const sync = useSyncStore()
    sync.startAutoSync()
    await vi.advanceTimersByTimeAsync(AUTO_SYNC_INTERVAL_MS * 2)
    expect(syncFor('u1').syncAll).toHaveBeenCalledTimes(2)
    expect(syncFor('u1').syncAll).toHaveBeenCalledWith(false)
    sync.stopAutoSync()
    await vi.advanceTimersByTimeAsync(AUTO_SYNC_INTERVAL_MS * 2)
    expect(syncFor('u1').syncAll).toHaveBeenCalledTimes(2)
  })

  it('starts no timer for a guest', async () => {
    vi.useFakeTimers()
    Object.assign(useSessionStore(), { user: null, isLoggedIn: false })
    useSyncStore().startAutoSync()
    await vi.advanceTimersByTimeAsync(AUTO_SYNC_INTERVAL_MS)
    expect(syncFor('u1').syncAll).not.toHaveBeenCalled()
    expect(vi.getTimerCount()).toBe(0)
  })
})
