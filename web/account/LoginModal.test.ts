import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

const store = vi.hoisted(() => ({ signIn: vi.fn(async (_user: unknown) => {}) }))
vi.mock('../stores/signIn', () => ({ useSignInStore: () => store }))
vi.mock('../host/credentials', async () => (await import('../api/fakeHostServices.testkit')).memoryCredentials)
vi.mock('./oauthService', async (importOriginal) => ({
  ...(await importOriginal<typeof import('./oauthService')>()),
  OAuthService: { loginWithGoogle: vi.fn() },
}))

import type { VueWrapper } from '@vue/test-utils'
import { secrets } from '../api/fakeHostServices.testkit'
import { ServiceUnreachableError } from '../api/serviceFailure'
import LoginModal from './LoginModal.vue'
import { flush, mountWithTexts } from './dialogs.testkit'
import { GoogleSignInError, OAuthService, type OAuthOutcome } from './oauthService'

const USER = { id: 'g1', email: 'g@example.test', display_name: 'G', avatar_url: '' }
const FALLBACK = {
  access_token: 'ev-a',
  refresh_token: 'ev-r',
  provider: 'google',
  user: null,
  error: 'Failed to get user information',
}
const loginWithGoogle = vi.mocked(OAuthService.loginWithGoogle)

let wrapper: VueWrapper
let consoleLines: string[]

beforeEach(() => {
  localStorage.setItem('language', 'en')
  secrets.clear()
  store.signIn.mockClear()
  loginWithGoogle.mockReset()
  consoleLines = []
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      consoleLines.push(args.map((arg) => (arg instanceof Error ? arg.message : JSON.stringify(arg))).join(' '))
    })
  }
  wrapper = mountWithTexts(LoginModal)
})
afterEach(() => {
  wrapper.unmount()
  vi.restoreAllMocks()
})

const find = (id: string) => wrapper.find(`[data-testid="${id}"]`)

function googleAnswers() {
  let settle!: { resolve: (outcome: OAuthOutcome) => void; reject: (error: unknown) => void }
  loginWithGoogle.mockImplementation(() => new Promise((resolve, reject) => (settle = { resolve, reject })))
  return () => settle
}

describe('the focus', () => {
  it('is on the first button at the start and again when the e-mail dialog closes', async () => {
    await flush()
    const focused = () => document.activeElement?.getAttribute('data-testid')
    expect(focused()).toBe('email-login')
    await find('email-login').trigger('click')
    await flush()
    expect(document.activeElement?.id).toBe('auth-email')
    wrapper.findComponent({ name: 'EmailAuthModal' }).vm.$emit('close')
    await flush()
    expect(focused()).toBe('email-login')
  })
})

describe('Google', () => {
  it('a user: the button waits disabled, then login-success and the store get the user', async () => {
    const pending = googleAnswers()
    await find('google-login').trigger('click')
    expect(find('google-login').attributes('disabled')).toBeDefined()
    expect(find('google-login').text()).toBe('Logging in...')
    pending().resolve(USER)
    await flush()
    expect(wrapper.emitted('login-success')).toEqual([[USER]])
    expect(store.signIn).toHaveBeenCalledWith(USER)
    expect(find('google-login').attributes('disabled')).toBeUndefined()
    expect(find('login-error').exists()).toBe(false)
  })

  const refused = new GoogleSignInError('Google OAuth authentication failed', 'refused', 'access_denied by the user')
  it.each([
    {
      name: 'a time-out',
      outcome: () => Promise.reject(new GoogleSignInError('Authentication timeout', 'timedOut')),
      tokensLeft: 2,
      text: 'The browser login was cancelled or timed out. Please try again.',
    },
    {
      name: 'an auth-error',
      outcome: () => Promise.reject(refused),
      tokensLeft: 2,
      text: 'The service refused the Google login: access_denied by the user',
    },
    {
      name: 'an auth-error without a message',
      outcome: () => Promise.reject(new GoogleSignInError('x', 'refused')),
      tokensLeft: 2,
      text: 'Google login failed, please try again',
    },
    {
      name: 'a browser that cannot open',
      outcome: () => Promise.reject('No browser'),
      tokensLeft: 2,
      text: 'Google login failed, please try again',
    },
    // Tokens without a user: the dialog removes them.
    {
      name: 'the fallback record',
      outcome: () => Promise.resolve(FALLBACK),
      tokensLeft: 0,
      text: 'Google login failed, please try again',
    },
  ])('$name: "$text", no sign-in; $tokensLeft stored tokens left', async ({ outcome, tokensLeft, text }) => {
    secrets.set('access_token', 'ev-a')
    secrets.set('refresh_token', 'ev-r')
    loginWithGoogle.mockImplementation(outcome as () => Promise<OAuthOutcome>)
    await find('google-login').trigger('click')
    await flush(20)
    expect(find('login-error').text()).toBe(text)
    expect(wrapper.emitted('login-success')).toBeUndefined()
    expect(store.signIn).not.toHaveBeenCalled()
    expect(consoleLines.some((line) => line.startsWith('"Google login failed:"'))).toBe(true)
    expect(consoleLines.join('\n')).not.toMatch(/ev-a|ev-r/)
    expect(find('google-login').attributes('disabled')).toBeUndefined()
    expect(secrets.size).toBe(tokensLeft)
  })

  it('tokens whose user could not be fetched because the service was not reached: the network text', async () => {
    const unreachable = new ServiceUnreachableError(
      'Failed to fetch https://svc/api/auth/me: the server cannot be reached (Connection refused)',
    )
    loginWithGoogle.mockResolvedValue({ ...FALLBACK, cause: unreachable })
    await find('google-login').trigger('click')
    await flush(20)
    expect(find('login-error').text()).toBe('Cannot reach the service. Check your connection and try again.')
    expect(store.signIn).not.toHaveBeenCalled()
  })

  it('the error stays until the next attempt clears it', async () => {
    loginWithGoogle.mockRejectedValueOnce(new Error('x'))
    await find('google-login').trigger('click')
    await flush()
    expect(find('login-error').exists()).toBe(true)
    const pending = googleAnswers()
    await find('google-login').trigger('click')
    expect(find('login-error').exists()).toBe(false)
    pending().resolve(USER)
    await flush()
  })

  it('closed while waiting, a later success still signs in but tells no one', async () => {
    const pending = googleAnswers()
    await find('google-login').trigger('click')
    const emitted = wrapper.emitted()
    wrapper.unmount()
    pending().resolve(USER)
    await flush()
    expect(store.signIn).toHaveBeenCalledWith(USER)
    expect(emitted['login-success']).toBeUndefined()
    wrapper = mountWithTexts(LoginModal)
  })
})

describe('e-mail', () => {
  it.each([
    { button: 'email-login', mode: 'login' },
    { button: 'email-register', mode: 'register' },
  ])('$button opens a new e-mail dialog in $mode mode; its close only hides it', async ({ button, mode }) => {
    await find(button).trigger('click')
    expect(find('email-dialog').attributes('data-mode')).toBe(mode)
    expect(find('login-dialog').find('[data-testid="email-dialog"]').exists()).toBe(true)
    // One sign-in dialog at a time: the choice is hidden under the e-mail dialog.
    const choice = () => (find('login-dialog').find('[role=dialog]').element as HTMLElement).style.display
    expect(choice()).toBe('none')
    await find('email-dialog').find('[data-testid="dialog-close"]').trigger('click')
    expect(find('email-dialog').exists()).toBe(false)
    expect(choice()).toBe('')
    expect(wrapper.emitted('close')).toBeUndefined()
  })

  it('passes the e-mail dialog success on and hides it', async () => {
    await find('email-login').trigger('click')
    wrapper.findComponent({ name: 'EmailAuthModal' }).vm.$emit('login-success', USER)
    await flush()
    expect(find('email-dialog').exists()).toBe(false)
    expect(wrapper.emitted('login-success')).toEqual([[USER]])
  })

  it('stay usable while a Google sign-in waits', async () => {
    googleAnswers()
    await find('google-login').trigger('click')
    expect(find('email-login').attributes('disabled')).toBeUndefined()
    await find('email-login').trigger('click')
    expect(find('email-dialog').exists()).toBe(true)
  })
})

it('the X button emits close', async () => {
  await find('dialog-close').trigger('click')
  expect(wrapper.emitted('close')).toHaveLength(1)
})
