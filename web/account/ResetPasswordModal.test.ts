import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import '../api/hostServiceModules.testkit'

import type { VueWrapper } from '@vue/test-utils'
import { hostHttp } from '../api/fakeHostServices.testkit'
import ResetPasswordModal from './ResetPasswordModal.vue'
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

let service: ReturnType<typeof fakeAccountService>
let wrapper: VueWrapper
let errors: string[]

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.setItem('language', 'en')
  service = fakeAccountService()
  service.on('/auth/send-verification', () => ok({ sent: true }))
  service.on('/auth/reset-password', () => answer200())
  errors = []
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation((label: unknown) => {
    errors.push(String(label))
  })
  wrapper = mountWithTexts(ResetPasswordModal)
})
afterEach(() => {
  wrapper.unmount()
  vi.useRealTimers()
  vi.restoreAllMocks()
  hostHttp.handler = null
})

const answer200 = () => ok(undefined, { message: 'Password reset' })
const find = (id: string) => wrapper.find(`[data-testid="${id}"]`)
const text = (id: string) => (find(id).exists() ? find(id).text() : null)
const settle = async () => {
  await flush()
  await vi.advanceTimersByTimeAsync(0)
}

async function reachStepTwo(email = 'who@example.test') {
  await wrapper.find('#reset-email').setValue(email)
  await find('reset-step-1').trigger('submit')
  await settle()
}

async function submitNewPassword(code: string, password: string, confirmation: string) {
  await wrapper.find('#reset-code').setValue(code)
  await wrapper.find('#reset-new-password').setValue(password)
  await wrapper.find('#reset-confirm-password').setValue(confirmation)
  await find('reset-step-2').trigger('submit')
  await settle()
}

describe('the focus', () => {
  it('is on the address at the start and on the code in step 2', async () => {
    await settle()
    expect(document.activeElement?.id).toBe('reset-email')
    await reachStepTwo()
    expect(document.activeElement?.id).toBe('reset-code')
  })
})

describe('step 1: asking for a code', () => {
  it('is disabled while the field is empty or a request runs, then moves to step 2', async () => {
    expect(find('reset-send-code').attributes('disabled')).toBeDefined()
    const held = heldReply(ok({ sent: true }))
    service.on('/auth/send-verification', held.route)
    await wrapper.find('#reset-email').setValue('who@example.test')
    await find('reset-step-1').trigger('submit')
    await flush()
    expect(find('reset-send-code').text()).toBe('Sending...')
    expect(find('reset-send-code').attributes('disabled')).toBeDefined()
    held.release()
    await settle()
    expect(service.to('/auth/send-verification').map((r) => r.body)).toEqual([
      { email: 'who@example.test', type: 'reset_password' },
    ])
    expect(find('reset-step-2').exists()).toBe(true)
    expect(text('reset-success')).toBe('Verification code sent to your email')
    expect(wrapper.text()).toContain('Verification code has been sent to who@example.test.')
  })

  it('a refused request stays in step 1 with the fixed text, never the service message', async () => {
    service.on('/auth/send-verification', refused)
    await reachStepTwo()
    expect(find('reset-step-1').exists()).toBe(true)
    expect(text('reset-error')).toBe('Failed to send verification code, please try again')
    expect(wrapper.text()).not.toContain('Refused by the service')
    expect(errors).toContain('Send reset code error:')
    expect(find('reset-send-code').attributes('disabled')).toBeUndefined()
  })

  it('shows an address with markup as text', async () => {
    await reachStepTwo('<b>x</b>@example.test')
    expect(wrapper.find('b').exists()).toBe(false)
    expect(wrapper.text()).toContain('<b>x</b>@example.test')
  })
})

describe('step 2: the resend countdown', () => {
  it('counts 60 to 1 each followed by "s ", then offers Resend, which restarts it', async () => {
    await reachStepTwo()
    const labels: string[] = []
    for (let second = 0; second < 60; second++) {
      labels.push(find('reset-resend').element.textContent!)
      await vi.advanceTimersByTimeAsync(1000)
    }
    expect(labels[0]).toBe('60s ')
    expect(labels[59]).toBe('1s ')
    expect(find('reset-resend').text()).toBe('Resend')
    expect(find('reset-resend').attributes('disabled')).toBeUndefined()
    await find('reset-resend').trigger('click')
    await settle()
    expect(find('reset-resend').element.textContent).toBe('60s ')
    expect(service.to('/auth/send-verification')).toHaveLength(2)
  })

  it('a failed resend stays in step 2 without a countdown and keeps the fields', async () => {
    await reachStepTwo()
    await vi.advanceTimersByTimeAsync(60_000)
    await wrapper.find('#reset-code').setValue('111111')
    service.on('/auth/send-verification', refused)
    await find('reset-resend').trigger('click')
    await settle()
    expect(find('reset-step-2').exists()).toBe(true)
    expect(find('reset-resend').text()).toBe('Resend')
    expect((wrapper.find('#reset-code').element as HTMLInputElement).value).toBe('111111')
    expect(text('reset-error')).toBe('Failed to send verification code, please try again')
  })
})

describe('step 2: the new password', () => {
  it.each([
    { password: '12345', confirmation: '99999', refusal: 'Password must be at least 6 characters', at: 'new-password' },
    { password: '123456', confirmation: '123457', refusal: 'Passwords do not match', at: 'confirm-password' },
    { password: 'secret1', confirmation: 'secret1 ', refusal: 'Passwords do not match', at: 'confirm-password' },
  ])(
    '$password / $confirmation is refused with "$refusal" under its field and sends nothing',
    async ({ password, confirmation, refusal, at }) => {
      await reachStepTwo()
      await submitNewPassword('123456', password, confirmation)
      expect(text(`reset-${at}-error`)).toBe(refusal)
      expect(text('reset-error')).toBeNull()
      await vi.waitFor(() => expect(document.activeElement).toBe(wrapper.find(`#reset-${at}`).element))
      expect(text('reset-success')).toBe('Verification code sent to your email')
      expect(service.to('/auth/reset-password')).toHaveLength(0)
    },
  )

  it('a long password with spaces is sent; 2,000 ms after success the dialog hands back once', async () => {
    await reachStepTwo()
    const password = 'a long pass phrase!!'
    await submitNewPassword('654321', password, password)
    expect(service.to('/auth/reset-password').map((r) => r.body)).toEqual([
      { email: 'who@example.test', verification_code: '654321', new_password: password },
    ])
    expect(text('reset-success')).toBe('Password reset successful! Please login with your new password')
    await vi.advanceTimersByTimeAsync(1999)
    expect(wrapper.emitted('reset-success')).toBeUndefined()
    // A second press in the meantime sends again; the hand-back stays on time.
    await find('reset-step-2').trigger('submit')
    await settle()
    expect(service.to('/auth/reset-password')).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(1)
    expect(wrapper.emitted('reset-success')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(5000)
    expect(wrapper.emitted('reset-success')).toHaveLength(1)
  })

  it.each([
    ['refused', refused, 'Password reset failed, please try again'],
    ['unreachable', unreachable, NETWORK_TEXT],
  ])('a reset %s keeps step 2 and the fields, with its text', async (_, reply, shown) => {
    service.on('/auth/reset-password', reply)
    await reachStepTwo()
    await submitNewPassword('000000', 'secret1', 'secret1')
    expect(text('reset-error')).toBe(shown)
    expect(errors).toContain('Reset password error:')
    expect((wrapper.find('#reset-new-password').element as HTMLInputElement).value).toBe('secret1')
    await vi.advanceTimersByTimeAsync(5000)
    expect(wrapper.emitted('reset-success')).toBeUndefined()
  })

  it('the reset button reads Processing... and is disabled while its request runs', async () => {
    const held = heldReply(answer200())
    service.on('/auth/reset-password', held.route)
    await reachStepTwo()
    await wrapper.find('#reset-code').setValue('1')
    await wrapper.find('#reset-new-password').setValue('secret1')
    await wrapper.find('#reset-confirm-password').setValue('secret1')
    await find('reset-step-2').trigger('submit')
    await flush()
    expect(find('reset-submit').text()).toBe('Processing...')
    expect(find('reset-submit').attributes('disabled')).toBeDefined()
    held.release()
    await settle()
    expect(find('reset-submit').text()).toBe('Reset Password')
  })

  it('the eye buttons switch each field between hidden and plain text', async () => {
    await reachStepTwo()
    const type = (id: string) => wrapper.find(id).attributes('type')
    await find('reset-new-password-eye').trigger('click')
    expect([type('#reset-new-password'), type('#reset-confirm-password')]).toEqual(['text', 'password'])
    await find('reset-confirm-password-eye').trigger('click')
    await find('reset-new-password-eye').trigger('click')
    expect([type('#reset-new-password'), type('#reset-confirm-password')]).toEqual(['password', 'text'])
  })
})

describe('leaving', () => {
  it.each([
    { control: 'reset-back', event: 'back-to-login' },
    { control: 'dialog-close', event: 'close' },
  ])('$control emits $event', async ({ control, event }) => {
    await find(control).trigger('click')
    expect(Object.keys(wrapper.emitted())).toContain(event)
  })

  it('a hand-back timer that fires after the dialog was removed does nothing', async () => {
    await reachStepTwo()
    await submitNewPassword('1', 'secret1', 'secret1')
    const emitted = wrapper.emitted()
    wrapper.unmount()
    await vi.advanceTimersByTimeAsync(3000)
    expect(emitted['reset-success']).toBeUndefined()
    wrapper = mountWithTexts(ResetPasswordModal)
  })
})
