// The account request helper against the account paths of the fake service.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'

import './hostServiceModules.testkit'

import { startFakeService, type FakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { authRequest } from './authRequest'
import { hostHttp, routeToFakeService, secrets } from './fakeHostServices.testkit'
import { getAccessToken, getRefreshToken, storeTokens } from './tokens'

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
  routeToFakeService(service)
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
  hostHttp.handler = null
})

const post = async (path: string, body: object) =>
  (await authRequest(path, { method: 'POST', body: JSON.stringify(body) })).json()

describe('account paths', () => {
  it('register, log in, read the user, refresh and reset the password', async () => {
    const email = `new-${crypto.randomUUID()}@example.test`
    expect(await post('/auth/check-email', { email })).toMatchObject({ success: true, exists: false })
    await post('/auth/send-verification', { email, type: 'register' })
    const registered = (await post('/auth/register', {
      email,
      password: 'secret1',
      display_name: 'N',
      verification_code: '123456',
    })) as {
      data: { access_token: string; refresh_token: string; user: { id: string } }
    }
    expect(registered.data.user).toMatchObject({ email, display_name: 'N' })
    expect(await post('/auth/check-email', { email })).toMatchObject({ exists: true })

    const login = (await post('/auth/login', { email, password: 'secret1' })) as typeof registered
    await storeTokens(login.data)
    const me = await (await authRequest('/auth/me')).json()
    expect(me).toMatchObject({ success: true, data: { user: { id: registered.data.user.id } } })
    expect(service.requestsTo('GET', '/auth/me')[0].headers['content-type']).toBe('application/json')

    service.accounts.rotateRefreshTokens = false
    const refreshed = (await post('/auth/refresh', { refresh_token: await getRefreshToken() })) as { data: object }
    expect(Object.keys(refreshed.data)).toEqual(['access_token'])
    service.accounts.rotateRefreshTokens = true

    await post('/auth/send-verification', { email, type: 'reset_password' })
    expect(
      await post('/auth/reset-password', { email, verification_code: '123456', new_password: 'secret2' }),
    ).toMatchObject({ success: true })
    expect(await post('/auth/login', { email, password: 'secret2' })).toMatchObject({ success: true })
    expect(await post('/auth/login', { email, password: 'secret1' })).toMatchObject({ success: false })
  })

  it('an expired sign-in removes both tokens, keeps the user and fails with the expired text', async () => {
    const { access_token, refresh_token } = service.signIn({ email: 'expiring@example.test' })
    await storeTokens({ access_token, refresh_token })
    localStorage.setItem('user', '{"id":"kept"}')
    service.accounts.expireAccessTokens()
    await expect(authRequest('/auth/me')).rejects.toThrow('Authentication expired, please login again')
    expect([await getAccessToken(), await getRefreshToken()]).toEqual([null, null])
    expect(localStorage.getItem('user')).toBe('{"id":"kept"}')
  })
})
