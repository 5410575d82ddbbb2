import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { i18n } from '../i18n'
import Toast from './Toast.vue'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

const mountToast = (props: Record<string, unknown>) =>
  mount(Toast, { props: { message: 'Saved', ...props }, global: { plugins: [i18n] } })

describe('Toast', () => {
  it('closes 3000 ms after it became visible, and a new text keeps that timer', async () => {
    const toast = mountToast({ visible: false })
    await toast.setProps({ visible: true })
    await vi.advanceTimersByTimeAsync(2000)
    await toast.setProps({ message: 'Second', type: 'error' })
    expect(toast.text()).toContain('Second')
    await vi.advanceTimersByTimeAsync(999)
    expect(toast.emitted('close')).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1)
    expect(toast.emitted('close')).toHaveLength(1)
  })

  it('cancels its timer when hidden, and never closes by itself with a duration of 0', async () => {
    const toast = mountToast({ visible: true })
    await toast.setProps({ visible: false })
    await vi.advanceTimersByTimeAsync(5000)
    expect(toast.emitted('close')).toBeUndefined()
    const lasting = mountToast({ visible: true, duration: 0 })
    await vi.advanceTimersByTimeAsync(10000)
    expect(lasting.emitted('close')).toBeUndefined()
  })

  it('closes at once from its close button', async () => {
    const toast = mountToast({ visible: true })
    await toast.get('button').trigger('click')
    expect(toast.emitted('close')).toHaveLength(1)
  })

  it.each([
    ['success', 'success'],
    ['error', 'error'],
    ['info', 'info'],
    ['warning', 'info'],
  ])('shows type %s as %s', (type, kind) => {
    const toast = mountToast({ visible: true, type })
    expect(toast.get('[data-testid=toast]').attributes('data-kind')).toBe(kind)
  })

  it('a sign-in prompt carries the Login button, which emits login; other toasts have none', async () => {
    const prompt = mountToast({ visible: true, loginButton: true, message: 'Log in to import.' })
    expect(prompt.get('[data-testid=toast-login]').text()).toBe('Login')
    await prompt.get('[data-testid=toast-login]').trigger('click')
    expect([prompt.emitted('login'), prompt.emitted('close')]).toEqual([[[]], undefined])
    expect(mountToast({ visible: true }).find('[data-testid=toast-login]').exists()).toBe(false)
  })

  it('shows outside text as text, never as markup', () => {
    const toast = mountToast({ visible: true, message: '<img src=x onerror=alert(1)>' })
    expect(toast.find('img').exists()).toBe(false)
    expect(toast.get('[data-testid=toast-message]').text()).toBe('<img src=x onerror=alert(1)>')
  })
})
