import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import '../api/hostServiceModules.testkit'

import { API_BASE_URL, OAUTH_CALLBACKS } from '../api/config'
import { answer, hostHttp, memoryCredentials, secrets } from '../api/fakeHostServices.testkit'
import { installFakeIpc, refusal, type FakeIpc } from '../host/fakeIpc.testkit'
import { AuthEvents, authEvents } from './authEvents'
import { OAUTH_PROVIDERS } from './oauthProviders'
import { OAUTH_TIMEOUT, OAuthService } from './oauthService'

const USER = { id: 'g1', email: 'g@example.test', display_name: 'G', avatar_url: '' }
const GOOGLE_TOKENS = { access_token: 'ev-access', refresh_token: 'ev-refresh', provider: 'google' }

let host: FakeIpc
let opened: string[]
let openFailure: string | null
let meRequests: string[]
let meAnswer: () => ReturnType<typeof answer>
let consoleLines: string[]

const stored = () => ({ access: secrets.get('access_token') ?? null, refresh: secrets.get('refresh_token') ?? null })
const settle = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve()
  await vi.advanceTimersByTimeAsync(0)
}

beforeEach(() => {
  vi.useFakeTimers()
  secrets.clear()
  localStorage.clear()
  localStorage.setItem('language', 'en')
  opened = []
  openFailure = null
  meRequests = []
  meAnswer = () => answer(200, { success: true, data: { user: USER } })
  let nextId = 1
  host = installFakeIpc((name, args) => {
    if (name === 'plugin:event|listen') return { ok: true, value: nextId++ }
    if (name === 'plugin:shell|open') {
      if (openFailure) return refusal(openFailure)
      opened.push(String(args.url))
    }
    return { ok: true, value: null }
  })
  hostHttp.handler = async (url, init) => {
    if (url === `${API_BASE_URL}/auth/me`) meRequests.push(init.headers.Authorization ?? '')
    return meAnswer()
  }
  consoleLines = []
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      consoleLines.push(args.map((arg) => (arg instanceof Error ? arg.message : JSON.stringify(arg))).join(' '))
    })
  }
})
afterEach(() => {
  authEvents().onAuthSuccess(null)
  authEvents().onAuthError(null)
  vi.useRealTimers()
  vi.restoreAllMocks()
  hostHttp.handler = null
})

// Starts a sign-in and waits until the browser has been opened; gives the
// sign-in's outcome (wrapped, so that awaiting the start does not await it).
async function startSignIn(): Promise<{ outcome: Promise<unknown> }> {
  const outcome = OAuthService.loginWithGoogle()
  outcome.catch(() => {})
  const before = opened.length
  for (let i = 0; i < 50 && opened.length === before; i++) await settle()
  return { outcome }
}

describe('the authorisation address', () => {
  it('carries its parameters in order, encoded where they must be', async () => {
    await startSignIn()
    const [address] = opened
    const google = OAUTH_PROVIDERS.google
    expect(address.startsWith(`${google.authorizationEndpoint}?`)).toBe(true)
    const query = address.slice(address.indexOf('?') + 1).split('&')
    expect(query.map((pair) => pair.split('=')[0])).toEqual([
      'client_id',
      'redirect_uri',
      'response_type',
      'scope',
      'state',
    ])
    expect(query.slice(0, 4)).toEqual([
      `client_id=${google.clientId}`,
      `redirect_uri=${encodeURIComponent(OAUTH_CALLBACKS.google)}`,
      'response_type=code',
      'scope=openid%20profile%20email',
    ])
    expect(query[1]).toContain('%3A%2F%2F')
    expect(query[4]).toMatch(/^state=google_[0-9a-f]{32}$/)
  })

  it('has a new random state at every sign-in', async () => {
    for (let i = 0; i < 5; i++) await startSignIn()
    const states = opened.map((address) => new URL(address).searchParams.get('state'))
    expect(new Set(states).size).toBe(5)
  })
})

type Step = ['success' | 'error', Record<string, unknown>] | ['wait', number]

interface WaitCase {
  name: string
  steps: Step[]
  outcome: { user: typeof USER } | { failure: string; kind: 'timedOut' | 'refused'; serviceMessage: string }
  tokens: { access: string | null; refresh: string | null }
}

const WAITS: WaitCase[] = [
  {
    name: 'a google success signs in',
    steps: [['success', GOOGLE_TOKENS]],
    outcome: { user: USER },
    tokens: { access: 'ev-access', refresh: 'ev-refresh' },
  },
  {
    name: 'events of other providers are ignored',
    steps: [
      ['success', { access_token: 'fb-a', refresh_token: 'fb-r', provider: 'facebook' }],
      ['error', { message: 'x', provider: 'unknown' }],
      ['success', GOOGLE_TOKENS],
    ],
    outcome: { user: USER },
    tokens: { access: 'ev-access', refresh: 'ev-refresh' },
  },
  {
    name: 'a google error fails the sign-in',
    steps: [['error', { message: 'denied', provider: 'google' }]],
    outcome: { failure: 'Google OAuth authentication failed', kind: 'refused', serviceMessage: 'denied' },
    tokens: { access: null, refresh: null },
  },
  {
    name: "a google error's message loses its direction controls",
    steps: [['error', { message: ' \u202E<b>denied</b>\u202C \u2066x\u2069 ', provider: 'google' }]],
    outcome: { failure: 'Google OAuth authentication failed', kind: 'refused', serviceMessage: '<b>denied</b> x' },
    tokens: { access: null, refresh: null },
  },
  {
    name: 'a google error without a message (too long for the sign-in server) fails it with none',
    steps: [['error', { message: '', provider: 'google' }]],
    outcome: { failure: 'Google OAuth authentication failed', kind: 'refused', serviceMessage: '' },
    tokens: { access: null, refresh: null },
  },
  {
    name: 'no google event within the time-out fails it',
    steps: [
      ['success', { ...GOOGLE_TOKENS, provider: 'github' }],
      ['wait', OAUTH_TIMEOUT],
    ],
    outcome: { failure: 'Authentication timeout', kind: 'timedOut', serviceMessage: '' },
    tokens: { access: null, refresh: null },
  },
  {
    name: 'an event just inside the time-out still counts',
    steps: [
      ['wait', OAUTH_TIMEOUT - 1],
      ['success', GOOGLE_TOKENS],
    ],
    outcome: { user: USER },
    tokens: { access: 'ev-access', refresh: 'ev-refresh' },
  },
]

describe('the wait', () => {
  it.each(WAITS)('$name', async ({ steps, outcome, tokens }) => {
    const { outcome: signIn } = await startSignIn()
    for (const step of steps) {
      if (step[0] === 'wait') await vi.advanceTimersByTimeAsync(step[1])
      else host.pushEvent(`auth-${step[0]}`, step[1])
      await settle()
    }
    if ('user' in outcome) await expect(signIn).resolves.toEqual(outcome.user)
    else
      await expect(signIn).rejects.toMatchObject({
        message: outcome.failure,
        kind: outcome.kind,
        serviceMessage: outcome.serviceMessage,
      })
    expect(stored()).toEqual(tokens)
    expect(consoleLines.join('\n')).not.toMatch(/ev-access|ev-refresh|fb-a|fb-r/)
  })

  it('fetches the user with the access token of the event', async () => {
    const { outcome: signIn } = await startSignIn()
    host.pushEvent('auth-success', GOOGLE_TOKENS)
    await signIn
    expect(meRequests).toEqual(['Bearer ev-access'])
  })

  it('an event after the time-out, or a repeated one, is dropped', async () => {
    const { outcome: signIn } = await startSignIn()
    host.pushEvent('auth-success', GOOGLE_TOKENS)
    await expect(signIn).resolves.toEqual(USER)
    host.pushEvent('auth-success', { ...GOOGLE_TOKENS, access_token: 'again' })
    await settle()
    expect(meRequests).toHaveLength(1)
    expect(stored().access).toBe('ev-access')

    const { outcome: late } = await startSignIn()
    await vi.advanceTimersByTimeAsync(OAUTH_TIMEOUT)
    await expect(late).rejects.toThrow('Authentication timeout')
    host.pushEvent('auth-success', { ...GOOGLE_TOKENS, access_token: 'late' })
    await settle()
    expect(stored().access).toBe('ev-access')
    expect(consoleLines).toContain('"No auth success callback registered!"')
  })

  it('a later sign-in takes the handlers over; the earlier one ends by its own timer', async () => {
    const { outcome: first } = await startSignIn()
    await vi.advanceTimersByTimeAsync(100_000)
    const { outcome: second } = await startSignIn()
    await vi.advanceTimersByTimeAsync(OAUTH_TIMEOUT - 100_000)
    await expect(first).rejects.toThrow('Authentication timeout')
    host.pushEvent('auth-success', GOOGLE_TOKENS)
    await expect(second).resolves.toEqual(USER)
    expect(meRequests).toHaveLength(1)
  })

  it('after a sign-in has ended, events find no handler and change nothing', async () => {
    const { outcome: signIn } = await startSignIn()
    host.pushEvent('auth-error', { message: 'denied', provider: 'google' })
    await expect(signIn).rejects.toThrow('Google OAuth authentication failed')
    host.pushEvent('auth-success', GOOGLE_TOKENS)
    host.pushEvent('auth-error', { message: 'x', provider: 'google' })
    await settle()
    expect(stored()).toEqual({ access: null, refresh: null })
    expect(meRequests).toHaveLength(0)
    expect(consoleLines).toEqual(
      expect.arrayContaining(['"No auth success callback registered!"', '"No auth error callback registered!"']),
    )
  })
})

describe('the fallback record', () => {
  it.each([
    {
      name: 'a failing user fetch keeps the tokens',
      me: () => answer(500, { success: false }),
      tokens: { access: 'ev-access', refresh: 'ev-refresh' },
    },
    {
      name: 'a 401 on the user fetch removes them',
      me: () => answer(401, {}),
      tokens: { access: null, refresh: null },
    },
  ])('$name', async ({ me, tokens }) => {
    meAnswer = me
    const { outcome: signIn } = await startSignIn()
    host.pushEvent('auth-success', GOOGLE_TOKENS)
    const outcome = await signIn
    expect(outcome).toEqual({
      ...GOOGLE_TOKENS,
      user: null,
      error: 'Failed to get user information',
      cause: expect.any(Error),
    })
    expect(stored()).toEqual(tokens)
    expect(consoleLines.some((line) => line.startsWith('"获取用户信息失败:"'))).toBe(true)
  })
})

describe('a failed start', () => {
  it('the browser refusing the address fails the call and begins no wait', async () => {
    openFailure = 'No browser to open the address'
    const signIn = OAuthService.loginWithGoogle()
    await expect(signIn).rejects.toThrow('No browser to open the address')
    expect(consoleLines.some((line) => line.startsWith('"Google OAuth error:"'))).toBe(true)
    host.pushEvent('auth-success', GOOGLE_TOKENS)
    await settle()
    expect(stored()).toEqual({ access: null, refresh: null })
  })

  it('a token write that fails fails the sign-in and leaves no token', async () => {
    vi.spyOn(memoryCredentials, 'setSecret').mockImplementation(async (name, value) => {
      if (name === 'refresh_token') throw new Error('The credential store is locked')
      secrets.set(name, value)
    })
    const { outcome: signIn } = await startSignIn()
    host.pushEvent('auth-success', GOOGLE_TOKENS)
    await expect(signIn).rejects.toThrow('The credential store is locked')
    expect(stored()).toEqual({ access: null, refresh: null })
    expect(meRequests).toHaveLength(0)
  })
})

describe('AuthEvents', () => {
  it('registers both events once; a second start only says so', async () => {
    const events = new AuthEvents()
    await Promise.all([events.startListening(), events.startListening()])
    await events.startListening()
    const listens = host.requests.filter((r) => r.name === 'plugin:event|listen').map((r) => r.args.event)
    expect(listens).toEqual(['auth-success', 'auth-error'])
    expect(events.isListening).toBe(true)
    expect(consoleLines).toContain('"Auth callback server is already listening"')
    events.stopListening()
    expect(events.isListening).toBe(false)
    expect(host.requests.filter((r) => r.name === 'plugin:event|unlisten').map((r) => r.args.event)).toEqual([
      'auth-success',
      'auth-error',
    ])
  })

  it('a failed registration raises, undoes the half made, and the next start tries again', async () => {
    let refuse = true
    let nextId = 1
    host = installFakeIpc((name, args) => {
      if (name === 'plugin:event|listen') {
        if (refuse && args.event === 'auth-error') return refusal('listen refused')
        return { ok: true, value: nextId++ }
      }
      return { ok: true, value: null }
    })
    const events = new AuthEvents()
    await expect(events.startListening()).rejects.toThrow('listen refused')
    expect(events.isListening).toBe(false)
    expect(consoleLines.some((line) => line.startsWith('"Failed to start auth callback server:"'))).toBe(true)
    refuse = false
    await events.startListening()
    expect(events.isListening).toBe(true)
    const seen: unknown[] = []
    events.onAuthSuccess((payload) => seen.push(payload.provider))
    host.pushEvent('auth-success', GOOGLE_TOKENS)
    expect(seen).toEqual(['google'])
  })
})
