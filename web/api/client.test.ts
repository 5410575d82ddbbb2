import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'

import './hostServiceModules.testkit'

import { startFakeService, type FakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { nodeFetch } from '../../tests/fixtures/fake-service/node-fetch.mjs'
import { apiRequest, handleApiResponse, isRefusedRight } from './client'
import { SERVICE_ORIGIN } from './config'
import { hostHttp, routeToFakeService, secrets } from './fakeHostServices.testkit'
import { forgetAccessToken } from './tokens'

let service: FakeService

beforeAll(async () => {
  service = await startFakeService()
})
afterAll(async () => {
  await service.stop()
})
beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('language', 'en')
  secrets.clear()
  service.clearFaults()
  service.clearRequests()
  routeToFakeService(service)
  const { access_token } = service.signIn({ email: 'reader@example.test' })
  secrets.set('access_token', access_token)
  // Each test is a page of its own: no token copy kept from the one before.
  forgetAccessToken()
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
  hostHttp.handler = null
})

const request = async (path = '/probe') => handleApiResponse(await apiRequest(path))

describe('handleApiResponse', () => {
  it.each([
    ['a 404 without a message', { status: 404, body: { success: false } }, 'HTTP Error: 404'],
    ['a 500 whose body is not JSON', { status: 500, body: '<html>Bad gateway</html>' }, 'HTTP Error: 500'],
    ['a 500 whose body is a JSON list', { status: 500, body: [1, 2] }, 'HTTP Error: 500'],
    [
      'a 403 with the service message',
      { status: 403, body: { success: false, message: 'Permission denied' } },
      'Permission denied',
    ],
    ['a 404 with an empty message', { status: 404, body: { message: '' } }, 'HTTP Error: 404'],
    ['a 200 with success false and no message', { status: 200, body: { success: false } }, 'API request failed'],
    [
      'a 200 with success false and a message',
      { status: 200, body: { success: false, message: 'No share code' } },
      'No share code',
    ],
    ['a 200 without success', { status: 200, body: { data: 1 } }, 'API request failed'],
    ['a 200 whose body is a JSON list', { status: 200, body: [1] }, 'API request failed'],
  ])('fails on %s', async (_label, fault, text) => {
    service.addFault({ path: '/probe', ...fault })
    // A failure of a status outside 200-299 also carries the status.
    const outside = fault.status < 200 || fault.status > 299
    await expect(request()).rejects.toMatchObject(outside ? { message: text, status: fault.status } : { message: text })
  })

  it.each([
    [403, { success: false, message: 'Permission denied' }, true],
    [404, { success: false }, false],
    [200, { success: false, message: 'Permission denied' }, false],
  ])('a %i answer %o is a refused right: %s', async (status, body, refused) => {
    service.addFault({ path: '/probe', status, body })
    const error = await request().catch((e: unknown) => e)
    expect(isRefusedRight(error)).toBe(refused)
  })

  it('passes the JSON reader failure on for a 2xx body that is not JSON', async () => {
    service.addFault({ path: '/probe', status: 200, body: 'plain words' })
    await expect(request()).rejects.toBeInstanceOf(SyntaxError)
  })

  it.each([
    ['its data', { success: true, data: { a: 1 } }, { a: 1 }],
    ['undefined when there is no data', { success: true }, undefined],
    ['a falsy data unchanged', { success: true, data: 0 }, 0],
  ])('resolves with %s', async (_label, body, expected) => {
    service.addFault({ path: '/probe', status: 200, body })
    expect(await request()).toEqual(expected)
  })

  it('reads a slow body that arrives within the time-out', async () => {
    service.addFault({ path: '/probe', status: 200, body: { success: true, data: 'late' }, bodyDelayMs: 150 })
    expect(await request()).toBe('late')
  })
})

describe('apiRequest against the service', () => {
  it('a real 401 of the service drops the tokens and the user; the next request carries no token', async () => {
    localStorage.setItem('user', '{"id":"x"}')
    secrets.set('refresh_token', 'r')
    service.accounts.expireAccessTokens()
    await expect(request('/categories')).rejects.toThrow('Authentication expired, please login again')
    expect([...secrets.keys()]).toEqual([])
    expect(localStorage.getItem('user')).toBeNull()
    await expect(request('/categories')).rejects.toThrow('Authentication expired, please login again')
    expect(service.requests.map((r) => r.headers.authorization)).toEqual([expect.stringMatching(/^Bearer /), undefined])
  })

  it('a transport failure reaches the caller unchanged', async () => {
    hostHttp.handler = (url, init) => nodeFetch(url.replace(SERVICE_ORIGIN, 'http://127.0.0.1:1'), init)
    await expect(request('/categories')).rejects.toMatchObject({ code: 'ECONNREFUSED' })
  })
})
