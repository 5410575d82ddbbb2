import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import './hostServiceModules.testkit'

import { aiRequest } from './aiApi'
import { authRequest } from './authRequest'
import { apiRequest } from './client'
import { API_BASE_URL } from './config'
import type { RequestInit, ServiceResponse } from './request'
import { ServiceUnreachableError } from './serviceFailure'
import { HostRefusal } from '../host/refusal'
import { answer, hostHttp, secrets, stalledBody, stalledHead, type FakeHostInit } from './fakeHostServices.testkit'
import { translateRequest } from './translateApi'
import { ACCESS_TOKEN_KEPT_MS, forgetAccessToken, setAccessToken } from './tokens'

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
  // Each test is a page of its own: no token copy kept from the one before.
  forgetAccessToken()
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

// The page's copy of the access token, and a 401 on a copy another window
// has replaced since (its refresh stored a new token in the shared store).
describe('the access token copy', () => {
  const acceptingAll = () => answering(() => answer(200, { success: true }))
  // Answers 401 unless the request carries a token of `accepted` (which the
  // test changes as the service would); records every token sent.
  function service(accepted: Set<string>) {
    const sent: (string | undefined)[] = []
    hostHttp.handler = async (_url, init) => {
      const token = init.headers.Authorization
      sent.push(token)
      return token && accepted.has(token.replace('Bearer ', '')) ? answer(200, { success: true }) : answer(401)
    }
    return sent
  }
  // Signed in with tok-a, which the page has read into its copy; then
  // another window stores `newer` (when given) and the service takes only
  // `accepted` from then on.
  async function replacedCopy(send: Helper, newer: string | null, accepted: string[]) {
    signedIn()
    const tokens = new Set(['tok-a'])
    const sent = service(tokens)
    await send('/warm-up')
    if (newer !== null) secrets.set('access_token', newer)
    tokens.clear()
    for (const token of accepted) tokens.add(token)
    sent.length = 0
    return sent
  }

  it('reads the store once for requests close together, six at once included', async () => {
    signedIn()
    const credentials = await import('../host/credentials')
    const reads = vi.spyOn(credentials, 'getSecret')
    const calls = acceptingAll()
    await Promise.all(Array.from({ length: 6 }, () => apiRequest('/phrases')))
    await apiRequest('/phrases')
    expect(reads.mock.calls.filter(([name]) => name === 'access_token')).toHaveLength(1)
    expect(calls.map((c) => c.init.headers.Authorization)).toEqual(Array(7).fill('Bearer tok-a'))
  })

  it('reads the store again once the copy is older than its keeping time', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    signedIn()
    const calls = acceptingAll()
    await apiRequest('/phrases')
    // Another window signed out.
    secrets.delete('access_token')
    vi.advanceTimersByTime(ACCESS_TOKEN_KEPT_MS - 1)
    await apiRequest('/phrases')
    vi.advanceTimersByTime(1)
    await apiRequest('/phrases')
    expect(calls.map((c) => c.init.headers.Authorization)).toEqual(['Bearer tok-a', 'Bearer tok-a', undefined])
  })

  it('sends the token the page stored from then on', async () => {
    signedIn()
    const calls = acceptingAll()
    await apiRequest('/phrases')
    await setAccessToken('tok-new')
    await apiRequest('/phrases')
    expect(calls.map((c) => c.init.headers.Authorization)).toEqual(['Bearer tok-a', 'Bearer tok-new'])
  })

  it.each(HELPERS)(
    'the $name helper sends a request refused on a replaced copy once more with the stored token, signed in still',
    async ({ send }) => {
      const sent = await replacedCopy(send, 'tok-b', ['tok-b'])
      const response = await send('/phrases', { method: 'POST', body: '{"text":"a"}' })
      expect(response.status).toBe(200)
      expect(sent).toEqual(['Bearer tok-a', 'Bearer tok-b'])
      expect(stored()).toEqual({ access: 'tok-b', refresh: 'tok-r', user: '{"id":"u1"}' })
      // The copy is the stored token now.
      await send('/phrases')
      expect(sent).toEqual(['Bearer tok-a', 'Bearer tok-b', 'Bearer tok-b'])
    },
  )

  it.each([
    ['the store holds the refused token', null, ['Bearer tok-a']],
    ['the stored token is refused too', 'tok-c', ['Bearer tok-a', 'Bearer tok-c']],
  ])('signs out after one more read of the store when %s', async (_label, newer, expected) => {
    const sent = await replacedCopy(apiRequest, newer, [])
    await expect(apiRequest('/phrases', { method: 'POST', body: '{}' })).rejects.toThrow(EXPIRED)
    expect(sent).toEqual(expected)
    expect(stored()).toEqual({ access: null, refresh: null, user: null })
  })

  it('signs out as before when the store cannot be read again after the refusal', async () => {
    const sent = await replacedCopy(apiRequest, null, [])
    const credentials = await import('../host/credentials')
    vi.spyOn(credentials, 'getSecret').mockRejectedValue(new Error('no keyring'))
    await expect(apiRequest('/phrases')).rejects.toThrow(EXPIRED)
    expect(sent).toEqual(['Bearer tok-a'])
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
