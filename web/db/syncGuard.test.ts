// The sync guard against a credential store that never answers: the whole
// road from syncAll through the data endpoints and the request helper.
import 'fake-indexeddb/auto'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'

import '../api/hostServiceModules.testkit'

import * as credentials from '../host/credentials'
import { answer, hostHttp, secrets } from '../api/fakeHostServices.testkit'
import { getSyncService } from './syncService'
import { forgetAccessToken } from '../api/tokens'

beforeEach(() => {
  localStorage.setItem('language', 'en')
  secrets.clear()
  // Each test is a page of its own: no token copy kept from the one before.
  forgetAccessToken()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  // The database's own scheduling stays real; only the request timers and
  // the clock (which ages the page's token copy) run on the test's time.
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  hostHttp.handler = null
})

it('releases the guard when a sync fails at the time-out of a token read that never answers', async () => {
  const service = await getSyncService(`stalled-${crypto.randomUUID()}`)
  const tokenRead = vi.spyOn(credentials, 'getSecret').mockReturnValue(new Promise(() => {}))
  const requests: string[] = []
  hostHttp.handler = async (url) => {
    requests.push(url)
    return answer(200, { success: true, data: { categories: [], groups: [], phrases: [] } })
  }

  const stalled = service.syncAll()
  stalled.catch(() => {})
  // The three list requests wait on one read of the store.
  await vi.waitFor(() => expect(tokenRead).toHaveBeenCalledTimes(1))
  expect(service.isSyncing).toBe(true)
  await vi.advanceTimersByTimeAsync(60_000)
  await expect(stalled).rejects.toThrow('Request timeout, please try again later')
  expect(service.isSyncing).toBe(false)
  expect(requests).toEqual([])

  // The store answers again: the next sync is not skipped.
  tokenRead.mockResolvedValue(null)
  await service.syncAll()
  expect(console.log).not.toHaveBeenCalledWith('Sync already in progress')
  expect(requests).toHaveLength(3)
})
