import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../host/credentials', async () => (await import('./fakeHostServices.testkit')).memoryCredentials)
vi.mock('../host/http', async () => (await import('./fakeHostServices.testkit')).fakeHostHttpModule)

import { aiRequest } from './aiApi'
import { authRequest } from './authRequest'
import { apiRequest } from './client'
import { API_BASE_URL } from './config'
import type { RequestInit, ServiceResponse } from './request'
import { ServiceUnreachableError } from './serviceFailure'
import { HostRefusal } from '../host/refusal'
import { answer, hostHttp, secrets, stalledBody, stalledHead, type FakeHostInit } from './fakeHostServices.testkit'
import { translateRequest } from './translateApi'

type Helper = (path: string, init?: RequestInit) => Promise<ServiceResponse>

interface HelperCase {
  name: string
  send: Helper
  urlOf: (path: string) => string
  timeoutMs: number
  timeoutText: string
}

const HELPERS: HelperCase[] = [
  {
    name: 'data',
    send: apiRequest,
    urlOf: (p) => API_BASE_URL + p,
    timeoutMs: 60_000,
    timeoutText: 'Request timeout, please try again later',
  },
  {
    name: 'translation',
    send: translateRequest,
    urlOf: (p) => API_BASE_URL + p,
    timeoutMs: 15_000,
    timeoutText: 'Translation request timeout, please try again later',
  },
  {
    name: 'AI',
    send: aiRequest,
    urlOf: (p) => `${API_BASE_URL}/ai${p}`,
    timeoutMs: 60_000,
    timeoutText: 'Request timeout, please try again later',
  },
  {
    name: 'account',
    send: authRequest,
    urlOf: (p) => API_BASE_URL + p,
    timeoutMs: 60_000,
    timeoutText: 'Request timeout, please try again later',
  },
]

const EXPIRED = 'Authentication expired, please login again'

function signedIn() {
  secrets.set('access_token', 'tok-a')
  secrets.set('refresh_token', 'tok-r')
  localStorage.setItem('user', JSON.stringify({ id: 'u1' }))
}

const stored = () => ({
  access: secrets.get('access_token') ?? null,
  refresh: secrets.get('refresh_token') ?? null,
  user: localStorage.getItem('user'),
})

// Records what reached the host and answers with the given response.
function answering(response: () => ReturnType<typeof answer>) {
  const calls: { url: string; init: FakeHostInit }[] = []
  hostHttp.handler = async (url, init) => {
    calls.push({ url, init })
    return response()
  }
  return calls
}

// Not settled 1 ms before the time-out; failed with its text at it.
async function expectTimeoutAt(result: Promise<unknown>, timeoutMs: number, text: string) {
  const settled = vi.fn()
  result.then(settled, settled)
  await vi.advanceTimersByTimeAsync(timeoutMs - 1)
  expect(settled).not.toHaveBeenCalled()
  await vi.advanceTimersByTimeAsync(1)
  await expect(result).rejects.toThrow(text)
}

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('language', 'en')
  secrets.clear()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  hostHttp.handler = null
})

describe.each(HELPERS)('the $name request helper', ({ send, urlOf, timeoutMs, timeoutText }) => {
  it('sends the JSON content type, the caller headers and the bearer token to its address', async () => {
    signedIn()
    const calls = answering(() => answer(200, { success: true }))
    await send('/some/path?q=1', {
      method: 'POST',
      body: '{"a":1}',
      headers: { 'content-type': 'text/plain', 'X-Extra': 'yes', Authorization: 'Bearer forged' },
    })
    expect(calls).toHaveLength(1)
    expect(calls[0].url).toBe(urlOf('/some/path?q=1'))
    expect(calls[0].init.method).toBe('POST')
    expect(calls[0].init.body).toBe('{"a":1}')
    expect(calls[0].init.headers).toEqual({
      'content-type': 'text/plain',
      'X-Extra': 'yes',
      Authorization: 'Bearer tok-a',
    })
  })

  it.each([
    ['no token', null],
    ['an empty token', ''],
  ])('sends no Authorization header with %s', async (_label, token) => {
    if (token !== null) secrets.set('access_token', token)
    const calls = answering(() => answer(200, {}))
    await send('/x')
    expect(calls[0].init.headers).toEqual({ 'Content-Type': 'application/json' })
    expect(calls[0].init.method).toBe('GET')
  })

  it('passes a failure of the host HTTP service on unchanged', async () => {
    const failure = 'url not allowed on the configured scope: https://elsewhere'
    hostHttp.handler = () => Promise.reject(failure)
    await expect(send('/x')).rejects.toBe(failure)
  })

  it('raises a transfer that got no answer as the unreachable failure, with the network text', async () => {
    const failure = `Failed to fetch ${urlOf('/x')}: the server cannot be reached (Could not resolve host: nowhere)`
    hostHttp.handler = () => Promise.reject(new HostRefusal('no_answer', failure))
    const raised = await send('/x').catch((error: unknown) => error)
    expect(raised).toBeInstanceOf(ServiceUnreachableError)
    expect((raised as ServiceUnreachableError).message).toBe(
      'Cannot reach the service. Check your connection and try again.',
    )
    expect((raised as ServiceUnreachableError).detail).toBe(failure)
  })

  it(`fails with its time-out text when no head arrives within ${timeoutMs} ms, and cancels the request`, async () => {
    vi.useFakeTimers()
    let signal: AbortSignal | undefined
    hostHttp.handler = (url, init) => {
      signal = init.signal
      return stalledHead(url, init)
    }
    const result = send('/x')
    await expectTimeoutAt(result, timeoutMs, timeoutText)
    expect(signal?.aborted).toBe(true)
  })

  it(`fails with its time-out text at ${timeoutMs} ms when the credential store never answers, sending nothing`, async () => {
    vi.useFakeTimers()
    const credentials = await import('../host/credentials')
    vi.spyOn(credentials, 'getSecret').mockReturnValue(new Promise(() => {}))
    const calls = answering(() => answer(200, { success: true }))
    const result = send('/x')
    await expectTimeoutAt(result, timeoutMs, timeoutText)
    expect(calls).toHaveLength(0)
  })

  it('fails with its time-out text when the body stalls after the head', async () => {
    vi.useFakeTimers()
    hostHttp.handler = stalledBody
    const result = send('/x')
    result.catch(() => {})
    await vi.advanceTimersByTimeAsync(timeoutMs)
    await expect(result).rejects.toThrow(timeoutText)
  })

  it('hands back an answer that arrives just before the time-out, its body readable', async () => {
    vi.useFakeTimers()
    hostHttp.handler = () =>
      new Promise((resolve) => setTimeout(() => resolve(answer(200, { success: true, data: 7 })), timeoutMs - 1))
    const result = send('/x')
    await vi.advanceTimersByTimeAsync(timeoutMs - 1)
    const response = await result
    expect(response.ok).toBe(true)
    expect(await response.json()).toEqual({ success: true, data: 7 })
    await vi.advanceTimersByTimeAsync(10 * timeoutMs)
  })
})

describe('status 401', () => {
  it.each([
    ['data', apiRequest, { access: null, refresh: null, user: null }],
    ['AI', aiRequest, { access: null, refresh: null, user: '{"id":"u1"}' }],
    ['account', authRequest, { access: null, refresh: null, user: '{"id":"u1"}' }],
  ] as const)(
    'the %s helper removes what it must and fails with the expired text, unread',
    async (_name, send, after) => {
      signedIn()
      const body = vi.fn(async () => '{}')
      hostHttp.handler = async () => ({ status: 401, statusText: 'Unauthorized', headers: {}, body: null, text: body })
      await expect(send('/x')).rejects.toThrow(EXPIRED)
      expect(stored()).toEqual(after)
      expect(body).not.toHaveBeenCalled()
    },
  )

  it.each([
    ['data', apiRequest],
    ['AI', aiRequest],
    ['account', authRequest],
  ] as const)('the %s helper settles at its time-out when the token removal never answers', async (_name, send) => {
    vi.useFakeTimers()
    signedIn()
    const credentials = await import('../host/credentials')
    vi.spyOn(credentials, 'deleteSecret').mockReturnValue(new Promise(() => {}))
    hostHttp.handler = () => new Promise((resolve) => setTimeout(() => resolve(answer(401)), 1_000))
    const result = send('/x')
    await expectTimeoutAt(result, 60_000, 'Request timeout, please try again later')
  })

  it('the translation helper hands the answer back and keeps every stored value', async () => {
    signedIn()
    hostHttp.handler = async () => answer(401, { success: false, message: 'Unauthorized' })
    const response = await translateRequest('/translate')
    expect(response.status).toBe(401)
    expect(response.ok).toBe(false)
    expect(stored()).toEqual({ access: 'tok-a', refresh: 'tok-r', user: '{"id":"u1"}' })
  })

  it('lets the next data request go out without a token', async () => {
    signedIn()
    hostHttp.handler = async () => answer(401)
    await expect(apiRequest('/categories')).rejects.toThrow(EXPIRED)
    const calls = answering(() => answer(200, { success: true }))
    await apiRequest('/categories')
    expect(calls[0].init.headers.Authorization).toBeUndefined()
  })

  it('still fails with the expired text when the credential store cannot remove the tokens', async () => {
    signedIn()
    const credentials = await import('../host/credentials')
    vi.spyOn(credentials, 'deleteSecret').mockRejectedValue(new Error('no keyring'))
    hostHttp.handler = async () => answer(401)
    await expect(apiRequest('/x')).rejects.toThrow(EXPIRED)
    expect(console.warn).toHaveBeenCalledWith('Failed to remove stored tokens:', expect.any(Error))
  })
})

describe('console lines', () => {
  it.each([
    ['data', apiRequest, ['API Request:', 'PUT', `${API_BASE_URL}/auth/profile`]],
    ['account', authRequest, ['Request:', `${API_BASE_URL}/auth/profile`, 'PUT']],
  ] as const)(
    'the %s helper writes the method and the address, never the body or the token',
    async (_n, send, line) => {
      signedIn()
      answering(() => answer(200, { success: true }))
      await send('/auth/profile', { method: 'PUT', body: '{"password":"hunter2"}' })
      expect(console.log).toHaveBeenCalledWith(...line)
      const written = JSON.stringify(vi.mocked(console.log).mock.calls)
      expect(written).not.toContain('hunter2')
      expect(written).not.toContain('tok-a')
    },
  )
})
