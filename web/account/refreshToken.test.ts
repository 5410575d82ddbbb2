// Token renewal against the account paths of the fake service.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'

import '../api/hostServiceModules.testkit'

import { startFakeService, type FakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { credentialWrites, hostHttp, routeToFakeService, secrets } from '../api/fakeHostServices.testkit'
import { RefreshRefused } from './refreshRefused'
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

  // The service replaces the refresh token as it answers: a quit until the
  // new one is stored waits for the reservation, and the new refresh token is
  // stored before anything else.
  it('holds a reservation of the refresh token from before the request until the new one is stored', async () => {
    signIn()
    credentialWrites.length = 0
    await refreshToken()
    expect(credentialWrites).toEqual([
      'reserve refresh_token',
      'set refresh_token',
      'set access_token',
      'release refresh_token',
    ])
  })

  it('releases the reservation also when the service refuses', async () => {
    signIn()
    secrets.set('refresh_token', 'unknown')
    credentialWrites.length = 0
    await expect(refreshToken()).rejects.toThrow('Failed to refresh token')
    expect(credentialWrites.slice(0, 2)).toEqual(['reserve refresh_token', 'release refresh_token'])
  })

  // refused: the service's own refusal, which the start-up tells the user of.
  it.each([
    ['no stored refresh token', () => secrets.delete('refresh_token'), 'Invalid authentication token', 0, false],
    ['a refused refresh token', () => secrets.set('refresh_token', 'unknown'), 'Failed to refresh token', 1, true],
    [
      'status 401',
      () => service.addFault({ path: '/auth/refresh', status: 401 }),
      'Authentication expired, please login again',
      1,
      true,
    ],
    [
      'success false',
      () => service.addFault({ path: '/auth/refresh', status: 200, body: { success: false } }),
      'Failed to refresh token',
      1,
      true,
    ],
    [
      'an answer without a token',
      () => service.addFault({ path: '/auth/refresh', status: 200, body: { success: true, data: {} } }),
      'Failed to refresh token',
      1,
      false,
    ],
    ['no answer', () => service.addFault({ path: '/auth/refresh', drop: 'before' }), '', 1, false],
  ])('fails on %s, removes both tokens and keeps the user', async (_name, arrange, message, requests, refused) => {
    signIn()
    arrange()
    service.clearRequests()
    const failure = await refreshToken().then(
      () => null,
      (error: unknown) => error,
    )
    expect(failure).toBeInstanceOf(Error)
    expect((failure as Error).message).toContain(message)
    expect(failure instanceof RefreshRefused).toBe(refused)
    expect(service.requests).toHaveLength(requests)
    expect([secrets.has('access_token'), secrets.has('refresh_token')]).toEqual([false, false])
    expect(localStorage.getItem('user')).not.toBeNull()
    expect(vi.mocked(console.error).mock.calls.map((c) => c[0])).toEqual(['Refresh token error:'])
  })
})
