import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { installFakeIpc, refusal, type FakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'
import { i18n, setInterfaceLocale } from '../i18n'
import { useAppStore } from '../stores/app'
import { installWindowHooks, removeWindowHooks, type WindowHooks } from '../host/windowHooks'
import SettingsTab from './SettingsTab.vue'
import { lineOf } from '../shell/logger'

type Step = { event: string; data?: Record<string, unknown> }

let ipc: FakeIpc
let wrapper: VueWrapper
let offered: Record<string, string> | null
let downloadSteps: Step[]
let downloadFailure: string | null
let checkGate: Promise<void>
let hookCalls: unknown[][]

const update = { version: '1.1.0', current_version: '1.0.0', date: '2026-12-01', body: 'Faster <b>imports</b>' }

function answer(name: string, args: Record<string, unknown>): HostAnswer | Promise<HostAnswer> {
  if (name === 'plugin:app|version') return { ok: true, value: '1.0.0' }
  if (name === 'plugin:updater|check') return checkGate.then(() => ({ ok: true, value: offered }))
  if (name === 'plugin:updater|download') {
    for (const step of downloadSteps) ipc.pushEvent(args.on_event as string, step)
    return downloadFailure ? refusal(downloadFailure) : { ok: true, value: null }
  }
  if (name === 'plugin:process|restart') return refusal('Command plugin:process|restart not allowed by ACL')
  return { ok: true, value: null }
}

const hooks: WindowHooks = {
  sendPhraseText: async () => {},
  showUpdateProgress: (...args) => void hookCalls.push(['show', ...args]),
  updateDownloadProgress: (...args) => void hookCalls.push(['progress', ...args]),
  setUpdateStatus: (...args) => void hookCalls.push(['status', ...args]),
  hideUpdateProgress: () => void hookCalls.push(['hide']),
}

const button = () => wrapper.find('[data-testid="check-update"]')
const toast = () => {
  const shown = wrapper.find('[data-testid="toast"]')
  return shown.exists() ? [shown.text(), shown.attributes('data-kind')] : null
}
const checks = () => ipc.requests.filter((r) => r.name === 'plugin:updater|check').length

beforeEach(async () => {
  setInterfaceLocale('en')
  setActivePinia(createPinia())
  offered = null
  downloadSteps = []
  downloadFailure = null
  checkGate = Promise.resolve()
  hookCalls = []
  ipc = installFakeIpc(answer)
  installWindowHooks(hooks)
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
  wrapper = mount(SettingsTab, { global: { plugins: [i18n] } })
  await flushPromises()
})

afterEach(() => {
  wrapper.unmount()
  removeWindowHooks()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('the manual update check', () => {
  it('no newer release: an info toast, no dialog', async () => {
    await button().trigger('click')
    await flushPromises()
    expect(toast()).toEqual(['Already latest version', 'info'])
    expect(hookCalls).toEqual([])
  })

  it.each<[string, Step[], unknown[][]]>([
    [
      'a download with a length',
      [
        { event: 'Started', data: { contentLength: 3 } },
        { event: 'Progress', data: { chunkLength: 1 } },
        { event: 'Progress', data: { chunkLength: 2 } },
        { event: 'Finished' },
      ],
      [
        ['progress', 0, 3],
        ['progress', 1, 3],
        ['progress', 3, 3],
        ['status', 'installing'],
      ],
    ],
    [
      'a download without a length gives a total of 0',
      [
        { event: 'Started', data: { contentLength: null } },
        { event: 'Progress', data: { chunkLength: 5 } },
        { event: 'Finished' },
      ],
      [
        ['progress', 0, 0],
        ['progress', 5, 0],
        ['status', 'installing'],
      ],
    ],
  ])('%s drives the dialog, then completes; a refused restart is logged', async (_, steps, progress) => {
    vi.useFakeTimers()
    offered = update
    downloadSteps = steps
    await button().trigger('click')
    await vi.advanceTimersByTimeAsync(0)
    expect(toast()).toEqual(['New version available', 'success'])
    expect(hookCalls).toEqual([['show', '1.1.0', 'Faster <b>imports</b>'], ...progress, ['status', 'completed']])
    await vi.advanceTimersByTimeAsync(1000)
    expect(hookCalls.at(-1)).toEqual(['hide'])
    expect(ipc.requests.filter((r) => r.name === 'plugin:process|restart')).toHaveLength(1)
    expect(vi.mocked(console.error).mock.calls.map(lineOf)).toEqual([
      'Failed to restart after the update: Command plugin:process|restart not allowed by ACL',
    ])
  })

  it('a failed download closes the dialog and shows the failure', async () => {
    offered = update
    downloadSteps = [{ event: 'Started', data: { contentLength: 10 } }]
    downloadFailure = "The update package's signature does not match the configured public key"
    await button().trigger('click')
    await flushPromises()
    expect(toast()).toEqual(['Update check failed', 'error'])
    expect(hookCalls).toEqual([['show', '1.1.0', 'Faster <b>imports</b>'], ['progress', 0, 10], ['hide']])
    expect(button().attributes('disabled')).toBeUndefined()
  })

  it.each([
    [
      'no answer from the release site',
      refusal(
        'Failed to check for updates: Failed to fetch https://r/latest.json: the server cannot be reached (Could not resolve host: r)',
        'no_answer',
      ),
      'Cannot reach the service. Check your connection and try again.',
    ],
    [
      'an answer of status 404',
      refusal('Failed to check for updates: https://r/latest.json answered with status 404'),
      'Update check failed',
    ],
  ])('a check that fails with %s shows %j', async (_, failure, shown) => {
    ipc = installFakeIpc((name, args) => (name === 'plugin:updater|check' ? failure : answer(name, args)))
    await button().trigger('click')
    await flushPromises()
    expect(toast()).toEqual([shown, 'error'])
  })

  it('while the start-up check runs the button waits, and a click sends no second check', async () => {
    let open!: () => void
    checkGate = new Promise((resolve) => (open = resolve))
    const startup = useAppStore().checkForUpdates()
    await flushPromises()
    expect(button().attributes('disabled')).toBeDefined()
    expect(button().text()).toBe('Checking...')
    await button().trigger('click')
    expect(checks()).toBe(1)
    open()
    await startup
    await flushPromises()
    expect(button().attributes('disabled')).toBeUndefined()
    expect(button().text()).toBe('')
    expect(toast()).toBeNull()
  })

  it('a second click during a manual check does nothing', async () => {
    let open!: () => void
    checkGate = new Promise((resolve) => (open = resolve))
    await button().trigger('click')
    await vi.waitFor(() => expect(checks()).toBe(1))
    ;(button().element as HTMLButtonElement).click()
    await useAppStore().checkForUpdates()
    expect(checks()).toBe(1)
    open()
    await flushPromises()
    expect(toast()).toEqual(['Already latest version', 'info'])
  })
})
