// Token renewal against the account paths of the fake service.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../host/credentials', async () => (await import('../api/fakeHostServices.testkit')).memoryCredentials)
vi.mock('../host/http', async () => (await import('../api/fakeHostServices.testkit')).fakeHostHttpModule)

import { startFakeService, type FakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { hostHttp, routeToFakeService, secrets } from '../api/fakeHostServices.testkit'
import { refreshToken } from './refreshToken'

let service: FakeService

beforeAll(async () => {
  service = await startFakeService()
})
afterAll(async () => {
  await service.stop()
})
beforeEach(() => {
  secrets.clear()
  localStorage.clear()
  localStorage.setItem('language', 'en')
  service.clearFaults()
  service.accounts.rotateRefreshTokens = true
  routeToFakeService(service)
  service.clearRequests()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
  hostHttp.handler = null
})

function signIn() {
  const me = service.signIn({ email: `u-${crypto.randomUUID()}@example.test` })
  secrets.set('access_token', me.access_token)
  secrets.set('refresh_token', me.refresh_token)
  localStorage.setItem('user', JSON.stringify(me.user ?? { id: 'u' }))
  return me
}

describe('refreshToken', () => {
  it('stores the new pair, and keeps the old refresh token when the answer brings none', async () => {
    const me = signIn()
    await refreshToken()
    expect(service.requests.at(-1)?.body).toEqual({ refresh_token: me.refresh_token })
    const rotated = secrets.get('refresh_token')!
    expect(rotated).not.toBe(me.refresh_token)
    expect(secrets.get('access_token')).not.toBe(me.access_token)

    service.accounts.rotateRefreshTokens = false
    await refreshToken()
    expect(secrets.get('refresh_token')).toBe(rotated)
  })

  it.each([
    ['no stored refresh token', () => secrets.delete('refresh_token'), 'Invalid authentication token', 0],
    ['a refused refresh token', () => secrets.set('refresh_token', 'unknown'), 'Failed to refresh token', 1],
    [
      'status 401',
      () => service.addFault({ path: '/auth/refresh', status: 401 }),
      'Authentication expired, please login again',
      1,
    ],
    [
      'success false',
      () => service.addFault({ path: '/auth/refresh', status: 200, body: { success: false } }),
      'Failed to refresh token',
      1,
    ],
    [
      'an answer without a token',
      () => service.addFault({ path: '/auth/refresh', status: 200, body: { success: true, data: {} } }),
      'Failed to refresh token',
      1,
    ],
  ])('fails on %s, removes both tokens and keeps the user', async (_name, arrange, message, requests) => {
    signIn()
    arrange()
    service.clearRequests()
    await expect(refreshToken()).rejects.toThrow(message)
    expect(service.requests).toHaveLength(requests)
    expect([secrets.has('access_token'), secrets.has('refresh_token')]).toEqual([false, false])
    expect(localStorage.getItem('user')).not.toBeNull()
    expect(vi.mocked(console.error).mock.calls.map((c) => c[0])).toEqual(['Refresh token error:'])
  })
})
