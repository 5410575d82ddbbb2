import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { isValidShortcut } from './hotkeyRule'
import { GlobalShortcutService } from './globalShortcutService'
import { installFakeHost, type FakeHost } from '../stores/fakeHost.testkit'
import { lineOf } from '../shell/logger'

const SHOW_HIDE = 'Ctrl+Shift+S'

let host: FakeHost
let service: GlobalShortcutService
let sent: string[]
let errors: ReturnType<typeof vi.spyOn>

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  host = installFakeHost()
  service = new GlobalShortcutService()
  sent = []
  // The shell's hook; a send takes 150 ms like the host's.
  window.sendPhraseText = async (text: string) => {
    sent.push(text)
    await new Promise((r) => setTimeout(r, 150))
  }
  errors = vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => {
  delete window.sendPhraseText
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const loggedTexts = () => errors.mock.calls.map((c: unknown[]) => c[0])
const windowOps = () => host.sent('plugin:window|').map((n) => n.slice('plugin:window|'.length))

// A press, `holdMs` with the key down, then the release.
async function hold(shortcut: string, holdMs: number) {
  host.press(shortcut)
  await vi.advanceTimersByTimeAsync(holdMs)
  host.release(shortcut)
  await vi.advanceTimersByTimeAsync(0)
}

describe('show/hide hotkey', () => {
  it.each([50, 1000])('toggles once for a press held %i ms', async (holdMs) => {
    await service.register(SHOW_HIDE)
    await hold(SHOW_HIDE, holdMs)
    await vi.advanceTimersByTimeAsync(1000)
    expect(host.window.visible).toBe(false)
    expect(windowOps().filter((op) => op === 'hide')).toHaveLength(1)
  })

  it('restores, shows and focuses a minimised window', async () => {
    await service.register(SHOW_HIDE)
    host.window.minimized = true
    host.clear()
    await hold(SHOW_HIDE, 50)
    expect(windowOps()).toEqual(['is_visible', 'is_minimized', 'unminimize', 'show', 'set_focus'])
  })

  it('ignores a second press within 200 ms after a toggle', async () => {
    await service.register(SHOW_HIDE)
    await hold(SHOW_HIDE, 10)
    await hold(SHOW_HIDE, 10)
    expect(host.window.visible).toBe(false)
    await vi.advanceTimersByTimeAsync(200)
    await hold(SHOW_HIDE, 10)
    expect(host.window.visible).toBe(true)
  })

  // A hidden page's timers are throttled to about a second, so the guard
  // must not wait for one: no timer stays behind, and the time is compared
  // at the next press.
  it('shows the window again on a press 300 ms after hiding it, with no timer left running', async () => {
    await service.register(SHOW_HIDE)
    await hold(SHOW_HIDE, 10)
    expect(host.window.visible).toBe(false)
    expect(vi.getTimerCount()).toBe(0)
    await vi.advanceTimersByTimeAsync(290)
    await hold(SHOW_HIDE, 10)
    expect(host.window.visible).toBe(true)
  })

  it('calls nothing at the host when the current hotkey is registered again', async () => {
    await service.register(SHOW_HIDE)
    host.clear()
    await expect(service.register(SHOW_HIDE)).resolves.toBe(true)
    expect(host.sent()).toEqual([])
  })

  it('keeps the previous hotkey working when the new one is refused', async () => {
    await service.register(SHOW_HIDE)
    host.refused.add('Ctrl+Q')
    await expect(service.register('Ctrl+Q')).rejects.toThrow('Failed to register shortcut Ctrl+Q')
    expect([...host.shortcuts.keys()]).toEqual([SHOW_HIDE])
    expect(service.getCurrentShortcut()).toBe(SHOW_HIDE)
    expect(localStorage.getItem('globalHotkey')).toBe(SHOW_HIDE)
    expect(loggedTexts()).toEqual(['Failed to register global shortcut Ctrl+Q:'])
  })

  it('logs a previous hotkey that cannot be taken back either; none is then current', async () => {
    await service.register(SHOW_HIDE)
    host.refused.add('Ctrl+Q')
    host.refused.add(SHOW_HIDE)
    await expect(service.register('Ctrl+Q')).rejects.toThrow('Failed to register shortcut Ctrl+Q')
    expect([...host.shortcuts.keys()]).toEqual([])
    expect(service.getCurrentShortcut()).toBeNull()
    expect(errors.mock.calls.map(lineOf)).toEqual([
      'Failed to register global shortcut Ctrl+Q: Failed to register shortcut Ctrl+Q',
      `Failed to restore global shortcut ${SHOW_HIDE}: Failed to register shortcut ${SHOW_HIDE}`,
    ])
  })

  it('clear releases the hotkey and forgets it', async () => {
    await service.register(SHOW_HIDE)
    await service.clear()
    expect([...host.shortcuts.keys()]).toEqual([])
    expect(localStorage.getItem('globalHotkey')).toBeNull()
  })
})

describe('init', () => {
  it('registers the stored hotkey and reads the phrase switch', async () => {
    localStorage.setItem('globalHotkey', SHOW_HIDE)
    localStorage.setItem('phraseShortcutsEnabled', 'false')
    await service.init()
    expect(service.getCurrentShortcut()).toBe(SHOW_HIDE)
    expect(service.getPhraseShortcutsEnabled()).toBe(false)
  })

  it('has no show/hide hotkey without a stored one, and goes on after a refused one', async () => {
    await service.init()
    expect(host.sent()).toEqual([])
    const again = new GlobalShortcutService()
    localStorage.setItem('globalHotkey', 'Ctrl+Q')
    localStorage.setItem('phraseShortcutsEnabled', 'TRUE')
    host.refused.add('Ctrl+Q')
    await again.init()
    expect(again.isInitialized).toBe(true)
    expect(again.getPhraseShortcutsEnabled()).toBe(false)
    expect(loggedTexts()).toContain('Failed to register saved shortcut on init:')
  })
})

describe('phrase hotkeys', () => {
  it.each([50, 1000])('a press held %i ms sends the phrase once', async (holdMs) => {
    await service.registerPhraseShortcut('Ctrl+1', 'hello\nfile:///tmp/a.png', 'p1')
    await hold('Ctrl+1', holdMs)
    await vi.advanceTimersByTimeAsync(1000)
    expect(sent).toEqual(['hello\nfile:///tmp/a.png'])
  })

  it('sends once for two presses before the send plus 200 ms, twice after', async () => {
    await service.registerPhraseShortcut('Ctrl+1', 'hello', 'p1')
    await hold('Ctrl+1', 10)
    await vi.advanceTimersByTimeAsync(200)
    await hold('Ctrl+1', 10)
    expect(sent).toEqual(['hello'])
    await vi.advanceTimersByTimeAsync(400)
    await hold('Ctrl+1', 10)
    expect(sent).toEqual(['hello', 'hello'])
  })

  it('sends nothing before the shell has installed its hook', async () => {
    delete window.sendPhraseText
    await service.registerPhraseShortcut('Ctrl+1', 'hello', 'p1')
    await hold('Ctrl+1', 10)
    expect(sent).toEqual([])
  })

  it('does not register a phrase hotkey twice, nor one equal to the show/hide hotkey', async () => {
    await service.register(SHOW_HIDE)
    await expect(service.registerPhraseShortcut('Ctrl+1', 'a', 'p1')).resolves.toBe(true)
    await expect(service.registerPhraseShortcut('Ctrl+1', 'b', 'p2')).resolves.toBe(false)
    await expect(service.registerPhraseShortcut(SHOW_HIDE, 'c', 'p3')).resolves.toBe(false)
    expect([...service.phraseShortcuts.keys()]).toEqual(['Ctrl+1'])
  })

  it('switching them off releases every one and stops their handlers', async () => {
    await service.registerPhraseShortcut('Ctrl+1', 'a', 'p1')
    await service.registerPhraseShortcut('Ctrl+2', 'b', 'p2')
    await service.setPhraseShortcutsEnabled(false)
    expect([...host.shortcuts.keys()]).toEqual([])
    expect(localStorage.getItem('phraseShortcutsEnabled')).toBe('false')
    await expect(service.registerPhraseShortcut('Ctrl+1', 'a', 'p1')).resolves.toBe(false)
  })
})

describe('show/hide and phrase hotkeys on one combination', () => {
  it('phrase first: the show/hide hotkey takes it over and keeps it through a re-registration', async () => {
    await service.registerPhraseShortcut(SHOW_HIDE, 'phrase', 'p1')
    await service.register(SHOW_HIDE)
    expect(service.phraseShortcuts.has(SHOW_HIDE)).toBe(false)

    // a re-registration of the phrase hotkeys
    await service.unregisterAllPhraseShortcuts()
    await service.registerPhraseShortcut(SHOW_HIDE, 'phrase', 'p1')
    expect(host.shortcuts.has(SHOW_HIDE)).toBe(true)

    await hold(SHOW_HIDE, 10)
    expect(host.window.visible).toBe(false)
    expect(sent).toEqual([])
  })

  it('show/hide first: the phrase is refused and releasing the phrases keeps show/hide', async () => {
    await service.register(SHOW_HIDE)
    await service.registerPhraseShortcut(SHOW_HIDE, 'phrase', 'p1')
    await service.unregisterAllPhraseShortcuts()
    expect(host.shortcuts.has(SHOW_HIDE)).toBe(true)
    await hold(SHOW_HIDE, 10)
    expect(host.window.visible).toBe(false)
  })

  it('releasing a phrase entry under the show/hide combination leaves the grab alone', async () => {
    // the store registered the phrase before init took the combination for show/hide
    service.phraseShortcuts.set(SHOW_HIDE, { phraseText: 'phrase', phraseId: 'p1' })
    service.currentShortcut = SHOW_HIDE
    host.shortcuts.set(SHOW_HIDE, 'channel')
    await expect(service.unregisterPhraseShortcut(SHOW_HIDE)).resolves.toBe(true)
    expect(host.sent('plugin:global-shortcut|unregister')).toEqual([])
    expect(service.phraseShortcuts.size).toBe(0)
  })
})

describe('isValidShortcut', () => {
  it.each([
    ['Ctrl+S', true],
    ['Shift+F2', true],
    ['Ctrl+Shift+Alt+Meta+K', true],
    ['Ctrl', false],
    ['S+D', false],
    ['ctrl+s', false],
    ['', false],
  ])('%j is %s', (text, valid) => {
    expect(isValidShortcut(text)).toBe(valid)
  })
})
