import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

const store = vi.hoisted(() => ({ signIn: vi.fn(async (_user: unknown) => {}) }))
vi.mock('../stores/signIn', () => ({ useSignInStore: () => store }))
import '../api/hostServiceModules.testkit'

import type { VueWrapper } from '@vue/test-utils'
import { answer, hostHttp, memoryCredentials, secrets } from '../api/fakeHostServices.testkit'
import EmailAuthModal from './EmailAuthModal.vue'
import {
  fakeAccountService,
  flush,
  heldReply,
  mountWithTexts,
  NETWORK_TEXT,
  ok,
  refused,
  unreachable,
} from './dialogs.testkit'
import { REMEMBER_EMAIL_KEY, REMEMBER_PASSWORD_ENTRY } from './rememberedSignIn'

const USER = { id: 'u1', email: 'me@example.test', display_name: 'Me', avatar_url: '' }
const signInAnswer = () => ok({ access_token: 'tok-a', refresh_token: 'tok-r', user: USER })

let service: ReturnType<typeof fakeAccountService>
let wrapper: VueWrapper
let consoleLines: string[]

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  localStorage.setItem('language', 'en')
  secrets.clear()
  store.signIn.mockClear()
  service = fakeAccountService()
  service.on('/auth/check-email', (body) => ok(undefined, { exists: body?.email === 'taken@example.test' }))
  service.on('/auth/send-verification', () => ok({ sent: true }))
  service.on('/auth/register', signInAnswer)
  service.on('/auth/login', signInAnswer)
  consoleLines = []
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      consoleLines.push(args.map((arg) => (arg instanceof Error ? arg.message : String(arg))).join(' '))
    })
  }
})
afterEach(() => {
  wrapper?.unmount()
  vi.useRealTimers()
  vi.restoreAllMocks()
  hostHttp.handler = null
})

const find = (id: string) => wrapper.find(`[data-testid="${id}"]`)
const text = (id: string) => (find(id).exists() ? find(id).text() : null)
const value = (selector: string) => (wrapper.find(selector).element as HTMLInputElement).value
const settle = async () => {
  await flush()
  await vi.advanceTimersByTimeAsync(0)
  await flush()
}

async function open(initialMode?: string) {
  wrapper = mountWithTexts(EmailAuthModal, { props: initialMode === undefined ? {} : { initialMode } })
  await settle()
}

async function fill(fields: { email?: string; password?: string; displayName?: string; code?: string }) {
  if (fields.email !== undefined) await wrapper.find('#auth-email').setValue(fields.email)
  if (fields.password !== undefined) await wrapper.find('#auth-password').setValue(fields.password)
  if (fields.displayName !== undefined) await wrapper.find('#auth-display-name').setValue(fields.displayName)
  if (fields.code !== undefined) await wrapper.find('#auth-code').setValue(fields.code)
}

async function submit() {
  await find('email-form').trigger('submit')
  await settle()
}

describe('validation on submit', () => {
  // Each refusal is said once, under its field, which takes the focus; the foot box stays empty.
  it.each([
    { mode: 'register', email: 'me@localhost', password: 'secret12', refusal: 'Please enter a valid email address' },
    { mode: 'login', email: 'me@localhost', password: 'x', refusal: 'Please enter a valid email address' },
    { mode: 'login', email: '', password: 'x', refusal: 'Please enter a valid email address' },
    { mode: 'login', email: 'me@example.test', password: '', refusal: 'Please enter your password', at: 'password' },
    {
      mode: 'register',
      email: 'me@example.test',
      password: 'a'.repeat(17),
      refusal: 'Please enter 6-16 characters',
      at: 'password',
    },
    {
      mode: 'register',
      email: 'me@example.test',
      password: 'abcd efghi',
      refusal: 'Password cannot contain spaces',
      at: 'password',
    },
    {
      mode: 'register',
      email: 'me@example.test',
      password: 'ab cd',
      refusal: 'Please enter 6-16 characters',
      at: 'password',
    },
    { mode: 'register', email: 'me @example.test', password: 'ab cd', refusal: 'Please enter a valid email address' },
  ])('$mode: "$email" / "$password" is refused with "$refusal"', async ({ mode, email, password, refusal, at }) => {
    const field = at ?? 'email'
    await open(mode)
    await fill({ email, password, ...(mode === 'register' ? { displayName: 'Me', code: '123456' } : {}) })
    await submit()
    expect(text(`${field}-error`)).toBe(refusal)
    expect(text('email-error-box')).toBeNull()
    await vi.waitFor(() => expect(document.activeElement).toBe(wrapper.find(`#auth-${field}`).element))
    expect(service.requests.filter((r) => r.path === '/auth/login' || r.path === '/auth/register')).toHaveLength(0)
  })

  it('login: a short password turns the field red without text and is still sent', async () => {
    await open('login')
    await fill({ email: 'me@example.test', password: 'abc' })
    expect(wrapper.find('#auth-password').classes()).toContain('auth-input-invalid')
    expect(find('password-error').exists()).toBe(false)
    await submit()
    expect(service.to('/auth/login').map((r) => r.body)).toEqual([{ email: 'me@example.test', password: 'abc' }])
  })

  it('register: a taken address found on blur refuses the submit with the same text', async () => {
    await open('register')
    await fill({ email: 'taken@example.test', password: 'secret12', displayName: 'Me', code: '1' })
    await wrapper.find('#auth-email').trigger('blur')
    await settle()
    await submit()
    expect(text('email-error')).toBe('This email is already registered')
    expect(text('email-error-box')).toBeNull()
    expect(service.to('/auth/register')).toHaveLength(0)
  })
})

describe('the inline e-mail state', () => {
  it('register: nothing before the check, spinner while it runs, taken after; available only once a check said so', async () => {
    const held = heldReply(ok(undefined, { exists: true }))
    service.on('/auth/check-email', held.route)
    await open('register')
    await fill({ email: 'taken@example.test' })
    expect(find('email-available').exists()).toBe(false)
    await wrapper.find('#auth-email').trigger('blur')
    await flush()
    expect(find('email-checking').exists()).toBe(true)
    expect(find('email-available').exists()).toBe(false)
    held.release()
    await settle()
    expect(find('email-checking').exists()).toBe(false)
    expect(text('email-error')).toBe('This email is already registered')
    expect(wrapper.find('#auth-email').classes()).toContain('auth-input-invalid')
    service.on('/auth/check-email', () => ok(undefined, { exists: false }))
    await fill({ email: 'taken@example.testx' })
    expect(find('email-error').exists()).toBe(false)
    expect(find('email-available').exists()).toBe(false)
    await wrapper.find('#auth-email').trigger('blur')
    await settle()
    expect(text('email-available')).toBe('Email is available')
    await fill({ email: 'taken@example.testxy' })
    expect(find('email-available').exists()).toBe(false)
    expect(service.to('/auth/check-email').map((r) => r.body)).toEqual([
      { email: 'taken@example.test' },
      { email: 'taken@example.testx' },
    ])
  })

  it.each([
    { mode: 'login', email: 'taken@example.test', checks: 0, shown: null },
    { mode: 'register', email: 'not-an-address', checks: 0, shown: 'Please enter a valid email address' },
    { mode: 'register', email: '', checks: 0, shown: null },
  ])('$mode: blur with "$email" runs $checks checks and shows $shown', async ({ mode, email, checks, shown }) => {
    await open(mode)
    await fill({ email })
    await wrapper.find('#auth-email').trigger('blur')
    await settle()
    expect(service.to('/auth/check-email')).toHaveLength(checks)
    expect(text('email-error')).toBe(shown)
  })

  it.each([
    ['refused by the service', refused, 'Email check failed'],
    ['unreachable', unreachable, NETWORK_TEXT],
  ])('a check %s never counts as available: it says why until the address changes', async (_, reply, shown) => {
    service.on('/auth/check-email', reply)
    await open('register')
    await fill({ email: 'taken@example.test' })
    await wrapper.find('#auth-email').trigger('blur')
    await settle()
    expect(wrapper.find('[data-testid="email-available"]').exists()).toBe(false)
    expect(text('email-check-failed')).toBe(shown)
    expect(consoleLines.some((line) => line.startsWith('Check email error:'))).toBe(true)
    await fill({ email: 'taken2@example.test' })
    expect(wrapper.find('[data-testid="email-check-failed"]').exists()).toBe(false)
    expect(wrapper.find('[data-testid="email-available"]').exists()).toBe(false)
  })

  it('an unreachable service is said once: a failed registration moves the message into the box', async () => {
    service.on('/auth/check-email', unreachable)
    service.on('/auth/register', unreachable)
    await open('register')
    await fill({ email: 'new@example.test' })
    await wrapper.find('#auth-email').trigger('blur')
    await settle()
    expect(text('email-check-failed')).toBe(NETWORK_TEXT)
    await fill({ password: 'secret12', displayName: 'Me', code: '123456' })
    await submit()
    expect(text('email-error-box')).toBe(NETWORK_TEXT)
    expect(text('email-check-failed')).toBeNull()
  })

  it("an unreachable service is said once: Send Code and the address check take each other's place", async () => {
    service.on('/auth/check-email', unreachable)
    service.on('/auth/send-verification', unreachable)
    await open('register')
    await fill({ email: 'new@example.test' })
    await wrapper.find('#auth-email').trigger('blur')
    await settle()
    const shown = () => [text('email-check-failed'), text('email-error-box')]
    expect(shown()).toEqual([NETWORK_TEXT, null])
    await find('send-code').trigger('click')
    await settle()
    expect(shown()).toEqual([null, NETWORK_TEXT])
    await wrapper.find('#auth-email').trigger('blur')
    await settle()
    expect(shown()).toEqual([NETWORK_TEXT, null])
  })

  it('an answer about an address changed meanwhile marks nothing', async () => {
    const held = heldReply(ok(undefined, { exists: true }))
    service.on('/auth/check-email', held.route)
    await open('register')
    await fill({ email: 'taken@example.test' })
    await wrapper.find('#auth-email').trigger('blur')
    await fill({ email: 'other@example.test' })
    held.release()
    await settle()
    expect(find('email-error').exists()).toBe(false)
    expect(find('email-available').exists()).toBe(false)
  })

  it('register: the password rules show under the field, length first', async () => {
    await open('register')
    const cases: [string, string | null][] = [
      ['abc', 'Please enter 6-16 characters'],
      ['abc def', 'Password cannot contain spaces'],
      ['abcdefgh', null],
      ['', null],
    ]
    for (const [password, shown] of cases) {
      await fill({ password })
      expect(text('password-error')).toBe(shown)
    }
  })
})

describe('the verification code button', () => {
  it('is disabled without a valid address; counts 60 to 1 after a send, then reads Resend', async () => {
    await open('register')
    expect(find('send-code').attributes('disabled')).toBeDefined()
    expect(find('send-code').text()).toBe('Send Code')
    await fill({ email: 'me@localhost' })
    expect(find('send-code').attributes('disabled')).toBeDefined()
    await fill({ email: 'new@example.test' })
    const held = heldReply(ok({ sent: true }))
    service.on('/auth/send-verification', held.route)
    await find('send-code').trigger('click')
    await flush()
    expect(find('send-code').text()).toBe('Sending...')
    held.release()
    await settle()
    expect(service.to('/auth/send-verification').map((r) => r.body)).toEqual([
      { email: 'new@example.test', type: 'register' },
    ])
    expect(text('email-success-box')).toBe('Verification code sent to your email')
    const labels: string[] = []
    for (let second = 0; second < 60; second++) {
      labels.push(find('send-code').element.textContent!)
      expect(find('send-code').attributes('disabled')).toBeDefined()
      await vi.advanceTimersByTimeAsync(1000)
    }
    expect([labels[0], labels[1], labels[59]]).toEqual(['60s ', '59s ', '1s '])
    expect(find('send-code').text()).toBe('Resend')
    expect(find('send-code').attributes('disabled')).toBeUndefined()
  })

  it.each([
    ['refused', refused, 'Failed to send verification code, please try again'],
    ['unreachable', unreachable, NETWORK_TEXT],
  ])('a send %s shows its text and starts no countdown', async (_, reply, shown) => {
    service.on('/auth/send-verification', reply)
    await open('register')
    await fill({ email: 'new@example.test' })
    await find('send-code').trigger('click')
    await settle()
    expect(text('email-error-box')).toBe(shown)
    expect(find('send-code').text()).toBe('Send Code')
    expect(consoleLines.some((line) => line.startsWith('Send verification code error:'))).toBe(true)
  })
})

describe('the message timers', () => {
  it('an error stays until a field changes or the form is sent again; a success clears after 3,000 ms', async () => {
    await open('login')
    await fill({ email: 'me@example.test' })
    await submit()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(text('password-error')).toBe('Please enter your password')
    service.on('/auth/login', refused)
    await fill({ password: 'x' })
    await submit()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(text('email-error-box')).toBe('Login failed, please check your email and password')
    expect(text('password-error')).toBeNull()
    await fill({ password: 'xy' })
    expect(text('email-error-box')).toBeNull()
  })

  it.each([
    {
      fields: { email: 'new@example.test', password: 'secret12', displayName: '  ', code: '1' },
      shown: 'Please enter your display name',
      at: 'display-name',
    },
    {
      fields: { email: 'new@example.test', password: 'secret12', displayName: '\u0301\u200b\u200d', code: '1' },
      shown: 'Please enter your display name',
      at: 'display-name',
    },
    {
      fields: { email: 'new@example.test', password: 'secret12', displayName: 'N', code: '' },
      shown: 'Please enter the verification code',
      at: 'code',
    },
  ])('registration refuses an empty field with its own message: $shown', async ({ fields, shown, at }) => {
    await open('register')
    await fill(fields)
    await submit()
    expect(text(`${at}-error`)).toBe(shown)
    expect(text('email-error-box')).toBeNull()
    await vi.waitFor(() => expect(document.activeElement).toBe(wrapper.find(`#auth-${at}`).element))
    expect(service.to('/auth/register')).toEqual([])
    expect(find('email-form').attributes('novalidate')).toBeDefined()
  })
})

describe('sign-in', () => {
  it.each([
    {
      mode: 'register',
      fields: { email: 'new@example.test', password: 'secret12', displayName: ' Name ', code: '123456' },
      path: '/auth/register',
      body: { email: 'new@example.test', password: 'secret12', display_name: ' Name ', verification_code: '123456' },
    },
    {
      mode: 'login',
      fields: { email: 'me@example.test', password: 'secret12' },
      path: '/auth/login',
      body: { email: 'me@example.test', password: 'secret12' },
    },
  ])(
    '$mode: sends the fields as typed, emits the user and hands it to the store',
    async ({ mode, fields, path, body }) => {
      await open(mode)
      await fill(fields)
      await submit()
      expect(service.to(path).map((r) => r.body)).toEqual([body])
      expect(wrapper.emitted('login-success')).toEqual([[USER]])
      expect(store.signIn).toHaveBeenCalledWith(USER)
      expect(Object.fromEntries(secrets)).toMatchObject({ access_token: 'tok-a', refresh_token: 'tok-r' })
      expect(consoleLines.join('\n')).not.toMatch(/secret12|tok-a|tok-r|123456/)
    },
  )

  // A refusal and an answer that is not JSON get the dialog's text; a closed
  // port and no answer within the time-out get the network text.
  const FAILURES = [
    { kind: 'refused', reply: refused, waitMs: 0, network: false },
    { kind: 'not JSON', reply: () => answer(200, '<html>busy</html>'), waitMs: 0, network: false },
    { kind: 'unreachable', reply: unreachable, waitMs: 0, network: true },
    { kind: 'no answer', reply: () => new Promise<never>(() => {}), waitMs: 60_000, network: true },
  ]
  it.each(
    [
      {
        mode: 'login',
        fields: { email: 'me@example.test', password: 'secret12' },
        path: '/auth/login',
        shown: 'Login failed, please check your email and password',
      },
      {
        mode: 'register',
        fields: { email: 'new@example.test', password: 'secret12', displayName: 'N', code: '1' },
        path: '/auth/register',
        shown: 'Registration failed, please try again',
      },
    ].flatMap((row) => FAILURES.map((failure) => ({ ...row, ...failure }))),
  )(
    '$mode, $kind: the fixed text, the fields kept, nothing emitted',
    async ({ mode, fields, path, shown, reply, waitMs, network }) => {
      service.on(path, reply)
      await open(mode)
      await fill(fields)
      await submit()
      await vi.advanceTimersByTimeAsync(waitMs)
      expect(text('email-error-box')).toBe(network ? NETWORK_TEXT : shown)
      expect(wrapper.text()).not.toContain('Refused by the service')
      expect(value('#auth-email')).toBe(fields.email)
      expect(value('#auth-password')).toBe('secret12')
      expect(wrapper.emitted('login-success')).toBeUndefined()
      expect(store.signIn).not.toHaveBeenCalled()
      expect(consoleLines.some((line) => line.startsWith('Auth error:'))).toBe(true)
    },
  )

  it('the submit button reads Processing... and is disabled while the request runs', async () => {
    const held = heldReply(signInAnswer())
    service.on('/auth/login', held.route)
    await open('login')
    await fill({ email: 'me@example.test', password: 'secret12' })
    await find('email-form').trigger('submit')
    await flush()
    expect(find('email-submit').text()).toBe('Processing...')
    expect(find('email-submit').attributes('disabled')).toBeDefined()
    held.release()
    await settle()
    expect(find('email-submit').text()).toBe('Login')
  })

  it('a token write the credential store refuses fails the login with the fixed text and leaves no token', async () => {
    vi.spyOn(memoryCredentials, 'setSecret').mockImplementation(async (name, stored) => {
      if (name === 'refresh_token') throw new Error('store locked')
      secrets.set(name, stored)
    })
    await open('login')
    await fill({ email: 'me@example.test', password: 'secret12' })
    await submit()
    expect(text('email-error-box')).toBe('Login failed, please check your email and password')
    expect(secrets.has('access_token') || secrets.has('refresh_token')).toBe(false)
    expect(wrapper.emitted('login-success')).toBeUndefined()
    expect(store.signIn).not.toHaveBeenCalled()
  })

  it('a store that fails to take the user is only logged', async () => {
    store.signIn.mockRejectedValueOnce(new Error('store broke'))
    await open('login')
    await fill({ email: 'me@example.test', password: 'secret12' })
    await submit()
    expect(wrapper.emitted('login-success')).toHaveLength(1)
    expect(consoleLines.some((line) => line.startsWith('Failed to set user in store:'))).toBe(true)
  })
})

function remember(email: string, password: string) {
  localStorage.setItem(REMEMBER_EMAIL_KEY, email)
  secrets.set(REMEMBER_PASSWORD_ENTRY, password)
}

describe('the remembered sign-in', () => {
  it.each([
    { stored: { email: 'me@example.test', password: 'secret12' }, filled: true },
    { stored: { email: 'me@example.test', password: null }, filled: false },
    { stored: { email: null, password: 'secret12' }, filled: false },
  ])('with $stored the login form is filled: $filled', async ({ stored, filled }) => {
    if (stored.email) localStorage.setItem(REMEMBER_EMAIL_KEY, stored.email)
    if (stored.password) secrets.set(REMEMBER_PASSWORD_ENTRY, stored.password)
    await open()
    expect(value('#auth-email')).toBe(filled ? 'me@example.test' : '')
    expect(value('#auth-password')).toBe(filled ? 'secret12' : '')
    expect((wrapper.find('#rememberPassword').element as HTMLInputElement).checked).toBe(filled)
  })

  it('is never filled in registration mode', async () => {
    remember('me@example.test', 'secret12')
    await open('register')
    expect(value('#auth-email')).toBe('')
    expect(wrapper.find('#rememberPassword').exists()).toBe(false)
  })

  it('a credential store that cannot be read counts as nothing remembered', async () => {
    remember('me@example.test', 'secret12')
    vi.spyOn(memoryCredentials, 'getSecret').mockRejectedValue(new Error('no secret service'))
    await open('login')
    expect(value('#auth-email')).toBe('')
  })

  it('a read that completes after the user typed fills nothing', async () => {
    remember('me@example.test', 'secret12')
    let release!: () => void
    vi.spyOn(memoryCredentials, 'getSecret').mockImplementation(
      (name) => new Promise((resolve) => (release = () => resolve(secrets.get(name) ?? null))),
    )
    wrapper = mountWithTexts(EmailAuthModal)
    await flush()
    await fill({ email: 'typed@example.test' })
    release()
    await settle()
    expect(value('#auth-email')).toBe('typed@example.test')
    expect(value('#auth-password')).toBe('')
  })

  it('keeps the eye button off while the field holds the remembered password, until it is emptied', async () => {
    remember('me@example.test', 'secret12')
    await open('login')
    const eye = () => find('auth-password-eye')
    expect(eye().attributes('disabled')).toBeDefined()
    await eye().trigger('click')
    expect(wrapper.find('#auth-password').attributes('type')).toBe('password')
    await fill({ password: 'secret1' })
    expect(eye().attributes('disabled')).toBeDefined()
    expect(wrapper.find('#auth-password').attributes('type')).toBe('password')
    await fill({ password: '' })
    expect(eye().attributes('disabled')).toBeUndefined()
    await fill({ password: 'typed-by-me' })
    await eye().trigger('click')
    expect(wrapper.find('#auth-password').attributes('type')).toBe('text')
  })

  it.each([
    { ticked: true, after: { email: 'me@example.test', password: 'secret12' } },
    { ticked: false, after: { email: null, password: null } },
  ])('a login with the box ticked $ticked saves or deletes both parts', async ({ ticked, after }) => {
    remember('old@example.test', 'old-pass')
    await open('login')
    await fill({ email: 'me@example.test', password: 'secret12' })
    await wrapper.find('#rememberPassword').setValue(ticked)
    await submit()
    expect(localStorage.getItem(REMEMBER_EMAIL_KEY)).toBe(after.email)
    expect(secrets.get(REMEMBER_PASSWORD_ENTRY) ?? null).toBe(after.password)
    expect(JSON.stringify(localStorage)).not.toContain('secret12')
  })

  it('a failed save is logged and the login still succeeds; a failed login changes nothing remembered', async () => {
    vi.spyOn(memoryCredentials, 'setSecret').mockImplementation(async (name, stored) => {
      if (name === REMEMBER_PASSWORD_ENTRY) throw new Error('store locked')
      secrets.set(name, stored)
    })
    await open('login')
    await fill({ email: 'me@example.test', password: 'secret12' })
    await wrapper.find('#rememberPassword').setValue(true)
    await submit()
    expect(wrapper.emitted('login-success')).toHaveLength(1)
    expect(consoleLines.some((line) => line.startsWith('Failed to save the remembered sign-in:'))).toBe(true)

    wrapper.unmount()
    remember('kept@example.test', 'kept-pass')
    service.on('/auth/login', refused)
    await open('login')
    await fill({ email: 'me@example.test', password: 'wrong' })
    await wrapper.find('#rememberPassword').setValue(false)
    await submit()
    expect([localStorage.getItem(REMEMBER_EMAIL_KEY), secrets.get(REMEMBER_PASSWORD_ENTRY)]).toEqual([
      'kept@example.test',
      'kept-pass',
    ])
  })

  it('a registration never saves a remembered sign-in', async () => {
    await open('register')
    await fill({ email: 'new@example.test', password: 'secret12', displayName: 'N', code: '1' })
    await submit()
    expect(localStorage.getItem(REMEMBER_EMAIL_KEY)).toBeNull()
    expect(secrets.has(REMEMBER_PASSWORD_ENTRY)).toBe(false)
  })
})

describe('switching modes', () => {
  it('keeps the typed e-mail and empties the rest; the remembered sign-in fills an empty or matching address', async () => {
    remember('me@example.test', 'secret12')
    await open('register')
    await fill({ email: 'new@example.test', password: 'abc', displayName: 'N', code: '9' })
    await find('switch-mode').trigger('click')
    await settle()
    expect([value('#auth-email'), value('#auth-password')]).toEqual(['new@example.test', ''])
    await find('switch-mode').trigger('click')
    await settle()
    await fill({ email: '', password: 'abc', displayName: 'N', code: '9' })
    await find('send-code').trigger('click')
    await settle()
    await find('switch-mode').trigger('click')
    await settle()
    expect(wrapper.attributes('data-mode')).toBe('login')
    expect(text('email-success-box')).toBeNull()
    expect(value('#auth-email')).toBe('me@example.test')
    expect(value('#auth-password')).toBe('secret12')
    await find('switch-mode').trigger('click')
    await settle()
    expect(wrapper.attributes('data-mode')).toBe('register')
    expect([value('#auth-email'), value('#auth-password'), value('#auth-display-name'), value('#auth-code')]).toEqual([
      'me@example.test',
      '',
      '',
      '',
    ])
    expect(find('send-code').text()).toBe('Send Code')
    expect(find('email-available').exists()).toBe(false)
  })
})

describe('the focus', () => {
  const focused = () => (document.activeElement as HTMLElement | null)?.id
  it.each(['login', 'register'])('is on the address field when the %s dialog opens', async (mode) => {
    await open(mode)
    expect(focused()).toBe('auth-email')
  })

  it('moves to the code field once a code was sent', async () => {
    await open('register')
    await fill({ email: 'new@example.test' })
    await find('send-code').trigger('click')
    await settle()
    expect(focused()).toBe('auth-code')
  })

  it('comes back to the address field when the reset dialog closes', async () => {
    await open('login')
    await find('forgot-password').trigger('click')
    await settle()
    expect(focused()).toBe('reset-email')
    wrapper.findComponent({ name: 'ResetPasswordModal' }).vm.$emit('back-to-login')
    await settle()
    expect(focused()).toBe('auth-email')
  })
})

describe('forgot password', () => {
  it('opens the reset dialog over the e-mail dialog; its success shows here for 3,000 ms', async () => {
    await open('login')
    await fill({ email: 'me@example.test' })
    await find('forgot-password').trigger('click')
    expect(find('reset-dialog').exists()).toBe(true)
    expect(find('email-dialog').find('[data-testid="reset-dialog"]').exists()).toBe(true)
    // It takes the typed address and shows alone: the e-mail panel is hidden meanwhile.
    expect(value('#reset-email')).toBe('me@example.test')
    const emailPanel = () => wrapper.get('[data-testid="email-dialog"] > [role=dialog]').element as HTMLElement
    expect(emailPanel().style.display).toBe('none')
    wrapper.findComponent({ name: 'ResetPasswordModal' }).vm.$emit('reset-success')
    await settle()
    expect(find('reset-dialog').exists()).toBe(false)
    expect(text('email-success-box')).toBe('Password reset successful! Please login with your new password')
    await vi.advanceTimersByTimeAsync(3000)
    expect(text('email-success-box')).toBeNull()
  })

  it.each(['close', 'back-to-login'])('its %s only hides it, the e-mail dialog unchanged', async (event) => {
    await open('login')
    await fill({ email: 'me@example.test' })
    await find('forgot-password').trigger('click')
    wrapper.findComponent({ name: 'ResetPasswordModal' }).vm.$emit(event)
    await settle()
    expect(find('reset-dialog').exists()).toBe(false)
    expect(value('#auth-email')).toBe('me@example.test')
    expect((wrapper.get('[data-testid="email-dialog"] > [role=dialog]').element as HTMLElement).style.display).toBe('')
  })
})
