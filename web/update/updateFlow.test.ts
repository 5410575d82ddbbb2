import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppStore } from '../stores/app'
import { installFakeHost, ok, refuse, type FakeHost } from '../stores/fakeHost.testkit'
import { installWindowHooks, removeWindowHooks } from '../host/windowHooks'

const UPDATE = { version: '1.2.0', current_version: '1.0.0', date: '2026-12-01', body: 'Fixes' }

let host: FakeHost
let hookCalls: unknown[][]
let errors: ReturnType<typeof vi.spyOn>

// The updater's download: the events the test gives, then the answer; then
// the install, which records the dialog's status at the moment it starts.
let statusAtInstall: unknown
function serveDownload(events: unknown[], answer = ok()) {
  host.commands.set('plugin:updater|download', async (args) => {
    for (const e of events) host.ipc.pushEvent(args.on_event as string, e)
    return answer
  })
  host.commands.set('plugin:updater|install', async () => {
    statusAtInstall = hookCalls.filter((call) => call[0] === 'status').at(-1)?.[1]
    return ok()
  })
}

beforeEach(() => {
  vi.useFakeTimers()
  host = installFakeHost()
  host.commands.set('plugin:updater|check', ok(UPDATE))
  host.commands.set('plugin:process|restart', ok())
  hookCalls = []
  installWindowHooks({
    sendPhraseText: async () => {},
    showUpdateProgress: (...a) => void hookCalls.push(['show', ...a]),
    updateDownloadProgress: (...a) => void hookCalls.push(['progress', ...a]),
    setUpdateStatus: (...a) => void hookCalls.push(['status', ...a]),
    hideUpdateProgress: () => void hookCalls.push(['hide']),
  })
  setActivePinia(createPinia())
  errors = vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  removeWindowHooks()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('checkForUpdates', () => {
  it('shows nothing when there is no newer release', async () => {
    host.commands.set('plugin:updater|check', ok(null))
    await useAppStore().checkForUpdates()
    expect(hookCalls).toEqual([])
    expect(errors).not.toHaveBeenCalled()
  })

  it('drives the dialog from the download events, then restarts a second after "completed"', async () => {
    serveDownload([
      { event: 'Started', data: { contentLength: 3000 } },
      { event: 'Progress', data: { chunkLength: 1000 } },
      { event: 'Progress', data: { chunkLength: 2000 } },
      { event: 'Finished' },
    ])
    const store = useAppStore()
    await store.checkForUpdates()
    expect(hookCalls).toEqual([
      ['show', '1.2.0', 'Fixes'],
      ['progress', 0, 3000],
      ['progress', 1000, 3000],
      ['progress', 3000, 3000],
      ['status', 'installing'],
      ['status', 'completed'],
    ])
    expect(statusAtInstall).toBe('installing')
    expect(store.isCheckingUpdate).toBe(false)
    await vi.advanceTimersByTimeAsync(999)
    expect(host.sent('plugin:process')).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    expect(hookCalls.at(-1)).toEqual(['hide'])
    expect(host.sent('plugin:process')).toEqual(['plugin:process|restart'])
  })

  it('counts a download of unknown length against a total of 0', async () => {
    serveDownload([
      { event: 'Started', data: { contentLength: null } },
      { event: 'Progress', data: { chunkLength: 10 } },
    ])
    await useAppStore().checkForUpdates()
    expect(hookCalls.slice(1, 3)).toEqual([
      ['progress', 0, 0],
      ['progress', 10, 0],
    ])
  })

  it.each([
    ['a failed check', () => host.commands.set('plugin:updater|check', refuse('network unreachable')), []],
    [
      'a signature that does not match',
      () =>
        serveDownload(
          [{ event: 'Started', data: { contentLength: 5 } }, { event: 'Finished' }],
          refuse('signature mismatch'),
        ),
      [['show', '1.2.0', 'Fixes'], ['progress', 0, 5], ['status', 'installing'], ['hide']],
    ],
  ])('%s closes the dialog, logs and lets the program run on', async (_name, arrange, expected) => {
    arrange()
    const store = useAppStore()
    await expect(store.checkForUpdates()).resolves.toBeUndefined()
    expect(hookCalls).toEqual(expected.length ? expected : [])
    expect(errors.mock.calls.map((c: unknown[]) => c[0])).toEqual(['检测更新失败:'])
    expect(store.isCheckingUpdate).toBe(false)
    await vi.advanceTimersByTimeAsync(2000)
    expect(host.sent('plugin:process')).toEqual([])
  })

  // An offline start cannot reach the release site: a warning, not an error.
  it('logs a check that got no answer as a warning', async () => {
    const warnings = vi.spyOn(console, 'warn').mockImplementation(() => {})
    host.commands.set('plugin:updater|check', refuse('Failed to fetch the manifest: no answer', 'no_answer'))
    await useAppStore().checkForUpdates()
    expect(warnings.mock.calls.map((c: unknown[]) => c[0])).toEqual(['检测更新失败:'])
    expect(errors).not.toHaveBeenCalled()
  })

  it('does nothing while a check runs', async () => {
    let answer!: () => void
    host.commands.set('plugin:updater|check', () => new Promise((r) => (answer = () => r(ok(null)))))
    const store = useAppStore()
    const first = store.checkForUpdates()
    await vi.waitFor(() => expect(host.sent('plugin:updater|check')).toHaveLength(1))
    await store.checkForUpdates()
    expect(host.sent('plugin:updater|check')).toHaveLength(1)
    answer()
    await first
  })

  it('runs without the hooks', async () => {
    removeWindowHooks()
    serveDownload([{ event: 'Finished' }])
    await expect(useAppStore().checkForUpdates()).resolves.toBeUndefined()
    expect(errors).not.toHaveBeenCalled()
  })
})
