import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import '../api/hostServiceModules.testkit'

import { API_BASE_URL } from '../api/config'
import {
  answer,
  hostHttp,
  memoryCredentials,
  secrets,
  stalledHead,
  type FakeHostInit,
} from '../api/fakeHostServices.testkit'
import { AuthApi } from './authApi'
import { forgetAccessToken } from '../api/tokens'

const USER = { id: 'u1', email: 'a@example.test', display_name: 'A', avatar_url: '' }
const PASSWORD = 'pw-secret-1'
const CODE = '987654'

interface Sent {
  url: string
  method: string
  body: string | undefined
}

// Records what reached the host and answers with the given response.
function answering(
  response: (url: string, init: FakeHostInit) => ReturnType<typeof answer> | Promise<ReturnType<typeof answer>>,
) {
  const sent: Sent[] = []
  hostHttp.handler = async (url, init) => {
    sent.push({ url, method: init.method, body: init.body })
    return response(url, init)
  }
  return sent
}

const envelope = (data: unknown, extra: object = {}) => answer(200, { success: true, message: 'OK', data, ...extra })

const stored = () => ({ access: secrets.get('access_token') ?? null, refresh: secrets.get('refresh_token') ?? null })

let consoleLines: string[]

beforeEach(() => {
  secrets.clear()
  // Each test is a page of its own: no token copy kept from the one before.
  forgetAccessToken()
  localStorage.clear()
  localStorage.setItem('language', 'en')
  consoleLines = []
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      consoleLines.push(args.map((arg) => (arg instanceof Error ? arg.message : JSON.stringify(arg))).join(' '))
    })
  }
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  hostHttp.handler = null
})

interface OperationCase {
  name: string
  call: () => Promise<unknown>
  path: string
  method: string
  // The request body's keys and values, in the order they must be sent.
  body: [string, unknown][] | null
  reply: ReturnType<typeof answer>
  result: unknown
  tokensAfter: { access: string | null; refresh: string | null }
  failure: string
  label: string
}

const signedInTokens = { access: 'old-access', refresh: 'old-refresh' }

const OPERATIONS: OperationCase[] = [
  {
    name: 'checkEmail',
    call: () => AuthApi.checkEmail('a@example.test'),
    path: '/auth/check-email',
    method: 'POST',
    body: [['email', 'a@example.test']],
    reply: answer(200, { success: true, exists: true, message: 'OK' }),
    result: { success: true, exists: true, message: 'OK' },
    tokensAfter: signedInTokens,
    failure: 'Email check failed',
    label: 'Check email error:',
  },
  {
    name: 'sendVerificationCode (default type)',
    call: () => AuthApi.sendVerificationCode('a@example.test'),
    path: '/auth/send-verification',
    method: 'POST',
    body: [
      ['email', 'a@example.test'],
      ['type', 'register'],
    ],
    reply: envelope({ sent: true }),
    result: { sent: true },
    tokensAfter: signedInTokens,
    failure: 'Failed to send verification code',
    label: 'Send verification code error:',
  },
  {
    name: 'sendVerificationCode (reset)',
    call: () => AuthApi.sendVerificationCode('a@example.test', 'reset_password'),
    path: '/auth/send-verification',
    method: 'POST',
    body: [
      ['email', 'a@example.test'],
      ['type', 'reset_password'],
    ],
    reply: envelope({ sent: true }),
    result: { sent: true },
    tokensAfter: signedInTokens,
    failure: 'Failed to send verification code',
    label: 'Send verification code error:',
  },
  {
    name: 'register',
    call: () => AuthApi.register('a@example.test', PASSWORD, ' A ', CODE),
    path: '/auth/register',
    method: 'POST',
    body: [
      ['email', 'a@example.test'],
      ['password', PASSWORD],
      ['display_name', ' A '],
      ['verification_code', CODE],
    ],
    reply: envelope({ access_token: 'new-access', refresh_token: 'new-refresh', user: USER }),
    result: { access_token: 'new-access', refresh_token: 'new-refresh', user: USER },
    tokensAfter: { access: 'new-access', refresh: 'new-refresh' },
    failure: 'Registration failed',
    label: 'Registration error:',
  },
  {
    name: 'login',
    call: () => AuthApi.login('a@example.test', PASSWORD),
    path: '/auth/login',
    method: 'POST',
    body: [
      ['email', 'a@example.test'],
      ['password', PASSWORD],
    ],
    reply: envelope({ access_token: 'new-access', refresh_token: 'new-refresh', user: USER }),
    result: { access_token: 'new-access', refresh_token: 'new-refresh', user: USER },
    tokensAfter: { access: 'new-access', refresh: 'new-refresh' },
    failure: 'Login failed',
    label: 'Login error:',
  },
  {
    name: 'getCurrentUser',
    call: () => AuthApi.getCurrentUser(),
    path: '/auth/me',
    method: 'GET',
    body: null,
    reply: envelope({ user: USER }),
    result: USER,
    tokensAfter: signedInTokens,
    failure: 'Failed to get user information',
    label: 'Get current user error:',
  },
  {
    name: 'refresh_token',
    call: () => AuthApi.refreshToken(),
    path: '/auth/refresh',
    method: 'POST',
    body: [['refresh_token', 'old-refresh']],
    reply: envelope({ access_token: 'new-access', refresh_token: 'new-refresh' }),
    result: { access_token: 'new-access', refresh_token: 'new-refresh' },
    tokensAfter: { access: 'new-access', refresh: 'new-refresh' },
    failure: 'Failed to refresh token',
    label: 'Refresh token error:',
  },
  {
    name: 'resetPassword',
    call: () => AuthApi.resetPassword('a@example.test', CODE, PASSWORD),
    path: '/auth/reset-password',
    method: 'POST',
    body: [
      ['email', 'a@example.test'],
      ['verification_code', CODE],
      ['new_password', PASSWORD],
    ],
    reply: answer(200, { success: true, message: 'Password reset' }),
    result: { success: true, message: 'Password reset' },
    tokensAfter: signedInTokens,
    failure: 'Password reset failed',
    label: 'Reset password error:',
  },
]

function signIn() {
  secrets.set('access_token', signedInTokens.access)
  secrets.set('refresh_token', signedInTokens.refresh)
}

// What a failed operation leaves: a failed refresh signs out, nothing else
// touches the tokens.
const tokensAfterFailure = (op: OperationCase) =>
  op.name === 'refresh_token' ? { access: null, refresh: null } : signedInTokens

function expectNoSecretInConsole() {
  const all = consoleLines.join('\n')
  for (const secret of [PASSWORD, CODE, 'old-access', 'old-refresh', 'new-access', 'new-refresh'])
    expect(all).not.toContain(secret)
}

describe('AuthApi operations', () => {
  it.each(OPERATIONS)('$name: path, method, body order, result and storage', async (op) => {
    signIn()
    const sent = answering(() => op.reply)
    expect(await op.call()).toEqual(op.result)
    expect(sent).toHaveLength(1)
    expect(sent[0].url).toBe(API_BASE_URL + op.path)
    expect(sent[0].method).toBe(op.method)
    if (op.body === null) expect(sent[0].body).toBeUndefined()
    else expect(Object.entries(JSON.parse(sent[0].body!))).toEqual(op.body)
    expect(stored()).toEqual(op.tokensAfter)
    expect(consoleLines.some((line) => line.startsWith('"Request:"') && line.includes(op.method))).toBe(true)
    expectNoSecretInConsole()
  })

  const FAILURES: { kind: string; failingReply: () => ReturnType<typeof answer> }[] = [
    {
      kind: 'status 500 with a message',
      failingReply: () => answer(500, { success: false, message: 'Service says no' }),
    },
    {
      kind: 'status 200 with success false',
      failingReply: () => answer(200, { success: false, message: 'Service says no' }),
    },
    { kind: 'status 200 without success', failingReply: () => answer(200, { data: {} }) },
  ]
  const failureRows = OPERATIONS.flatMap((op) => FAILURES.map((failure) => ({ ...op, ...failure })))

  it.each(failureRows)('$name, $kind: fails with its own text and its label', async (row) => {
    signIn()
    answering(row.failingReply)
    await expect(row.call()).rejects.toThrow(new Error(row.failure))
    expect(stored()).toEqual(tokensAfterFailure(row))
    expect(consoleLines.some((line) => line.startsWith(JSON.stringify(row.label)) && line.includes(row.failure))).toBe(
      true,
    )
    expect(consoleLines.join('\n')).not.toContain('Service says no')
    expectNoSecretInConsole()
  })

  it.each(OPERATIONS)('$name: a 401 fails with the expired text and removes both tokens', async (op) => {
    signIn()
    localStorage.setItem('user', JSON.stringify(USER))
    answering(() => answer(401, { success: false, message: 'Unauthorized' }))
    await expect(op.call()).rejects.toThrow(new Error('Authentication expired, please login again'))
    expect(stored()).toEqual({ access: null, refresh: null })
    expect(localStorage.getItem('user')).toBe(JSON.stringify(USER))
  })

  it.each(OPERATIONS)('$name: a 2xx body that is not JSON fails with the reader error', async (op) => {
    signIn()
    answering(() => answer(200, '<html>not json</html>'))
    await expect(op.call()).rejects.toThrow(SyntaxError)
    expect(stored()).toEqual(tokensAfterFailure(op))
  })
})

describe('tokens without a request', () => {
  it('getCurrentUser without an access token sends nothing and leaves storage alone', async () => {
    secrets.set('refresh_token', 'old-refresh')
    const sent = answering(() => envelope({ user: USER }))
    await expect(AuthApi.getCurrentUser()).rejects.toThrow(new Error('Invalid authentication token'))
    expect(sent).toHaveLength(0)
    expect(stored()).toEqual({ access: null, refresh: 'old-refresh' })
  })

  it('refreshToken without a refresh token sends nothing and removes the access token too', async () => {
    secrets.set('access_token', 'old-access')
    const sent = answering(() => envelope({ access_token: 'x' }))
    await expect(AuthApi.refreshToken()).rejects.toThrow(new Error('Invalid authentication token'))
    expect(sent).toHaveLength(0)
    expect(stored()).toEqual({ access: null, refresh: null })
  })

  it.each([
    { answerData: { access_token: 'a2' }, refreshAfter: 'old-refresh' },
    { answerData: { access_token: 'a2', refresh_token: '' }, refreshAfter: 'old-refresh' },
    { answerData: { access_token: 'a2', refresh_token: null }, refreshAfter: 'old-refresh' },
    { answerData: { access_token: 'a2', refresh_token: 'r2' }, refreshAfter: 'r2' },
  ])(
    'a refresh answer $answerData keeps refresh token $refreshAfter, which the next refresh sends',
    async ({ answerData, refreshAfter }) => {
      signIn()
      const sent = answering(() => envelope(answerData))
      await AuthApi.refreshToken()
      expect(stored()).toEqual({ access: 'a2', refresh: refreshAfter })
      await AuthApi.refreshToken()
      expect(JSON.parse(sent[1].body!)).toEqual({ refresh_token: refreshAfter })
    },
  )

  it('a refresh that times out removes both tokens and fails with the time-out text', async () => {
    vi.useFakeTimers()
    signIn()
    hostHttp.handler = stalledHead
    const refreshing = AuthApi.refreshToken()
    const failed = expect(refreshing).rejects.toThrow('Request timeout, please try again later')
    await vi.advanceTimersByTimeAsync(60_000)
    await failed
    expect(stored()).toEqual({ access: null, refresh: null })
  })

  it('a refresh the network refuses removes both tokens and passes the error on', async () => {
    signIn()
    hostHttp.handler = async () => {
      throw new Error('Connection refused')
    }
    await expect(AuthApi.refreshToken()).rejects.toThrow(new Error('Connection refused'))
    expect(stored()).toEqual({ access: null, refresh: null })
  })

  it('a login whose token write fails fails and leaves no token', async () => {
    answering(() => envelope({ access_token: 'new-access', refresh_token: 'new-refresh', user: USER }))
    const setSecret = vi.spyOn(memoryCredentials, 'setSecret')
    setSecret.mockImplementation(async (name, value) => {
      if (name === 'refresh_token') throw new Error('The credential store is locked')
      secrets.set(name, value)
    })
    await expect(AuthApi.login('a@example.test', PASSWORD)).rejects.toThrow('The credential store is locked')
    expect(stored()).toEqual({ access: null, refresh: null })
  })
})

describe('logout and isLoggedIn', () => {
  it.each([
    { access: 'tok', expected: true },
    { access: '', expected: false },
    { access: null, expected: false },
  ])('isLoggedIn with access token $access is $expected, whatever user holds', async ({ access, expected }) => {
    if (access !== null) secrets.set('access_token', access)
    localStorage.setItem('user', JSON.stringify(USER))
    expect(await AuthApi.isLoggedIn()).toBe(expected)
  })

  it('logout removes both tokens and leaves user in place', async () => {
    signIn()
    localStorage.setItem('user', JSON.stringify(USER))
    await AuthApi.logout()
    expect(stored()).toEqual({ access: null, refresh: null })
    expect(localStorage.getItem('user')).toBe(JSON.stringify(USER))
    expect(await AuthApi.isLoggedIn()).toBe(false)
  })

  it('a credential store that cannot be read counts as signed out', async () => {
    vi.spyOn(memoryCredentials, 'getSecret').mockRejectedValue(new Error('No secret service'))
    expect(await AuthApi.isLoggedIn()).toBe(false)
  })
})
