import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { installFakeHost, ok, refuse, type FakeHost } from './fakeHost.testkit'
import {
  POLL_INTERVAL_MS,
  useChatWindowStore,
  WATCHED_POLL_INTERVAL_MS,
  WINDOWS_CHANGED_EVENT,
  type WindowsChanged,
} from './chatWindow'

const W1 = { title: 'Chat one', process_name: 'Telegram.exe', hwnd: 101 }
const W2 = { title: 'Chat two', process_name: 'WeChat.exe', hwnd: 202 }
const RECT = { left: 100, top: 50, right: 900, bottom: 750 }
const TRACKING = ['is_window_active', 'get_window_rect', 'set_current_window_position']
// The host's ordinary answer while no chat window is in front, and its
// refusal of a delivery into a closed window.
const NO_CHAT_WINDOW = refuse('Active window is not an IM application or supported browser', 'not_chat_window')
const CLOSED_TEXT = 'The chat window was closed. Bring the chat window to the front and try again.'

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  host = installFakeHost()
  host.commands.set('get_active_im_window', NO_CHAT_WINDOW)
  host.commands.set('attach_to_window', ok())
  host.commands.set('is_window_active', ok(true))
  host.commands.set('get_window_rect', ok(RECT))
  host.commands.set('set_current_window_position', ok())
  host.commands.set('set_attach_to_browser', ok())
  setActivePinia(createPinia())
  errors = vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  // The page's event listeners outlive a test's fake host: end them with the store.
  useChatWindowStore().stopAutoAttach()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const loggedTexts = () => errors.mock.calls.map((c: unknown[]) => c[0])

// What the host says when the window manager did something.
const changed = (change: Partial<WindowsChanged>) =>
  host.ipc.pushEvent(WINDOWS_CHANGED_EVENT, {
    front_changed: false,
    front_window: null,
    moved: [],
    gone: [],
    rects: [],
    ...change,
  })

// Drives the poll on a fake clock: each poll is taken alone; then both
// chat windows "move", which shows whether tracking runs (and for which).
function loop() {
  const store = useChatWindowStore()
  let now = 0
  let nextPoll = POLL_INTERVAL_MS
  store.startAutoAttach()

  const advance = async (ms: number) => {
    await vi.advanceTimersByTimeAsync(ms)
    now += ms
  }

  // The commands that follow a move of both windows, with the hwnd each one named.
  async function sample(): Promise<string[]> {
    await advance(10) // the event registration is answered
    host.clear()
    changed({ moved: [W1.hwnd, W2.hwnd] })
    await advance(10)
    return host.ipc.requests.map((r) => `${r.name}${r.args.hwnd === undefined ? '' : ` ${r.args.hwnd}`}`)
  }

  // Runs the next poll with `answer`; gives the commands the poll itself sent.
  async function poll(answer: typeof W1 | null): Promise<string[]> {
    host.commands.set('get_active_im_window', answer ? ok(answer) : NO_CHAT_WINDOW)
    await advance(nextPoll - now - 1)
    host.clear()
    await advance(1)
    nextPoll += POLL_INTERVAL_MS
    return host.sent().filter((name) => !TRACKING.includes(name))
  }

  // Tracking of `hwnd` runs: its three commands and nothing else.
  const tracked = (commands: string[], hwnd: number) => {
    const due = [`is_window_active ${hwnd}`, `get_window_rect ${hwnd}`, `set_current_window_position ${hwnd}`]
    return commands.length > 0 && commands.every((c) => due.includes(c))
  }

  return { store, poll, sample, tracked }
}

describe('attachment loop', () => {
  it('follows its state table event by event, with exactly the commands due', async () => {
    const { store, poll, sample, tracked } = loop()

    // no window: the poll asks, nothing else happens
    expect(await poll(null)).toEqual(['get_active_im_window'])
    expect(await sample()).toEqual([])

    // a window found, switch on: attach, then tracking
    expect(await poll(W1)).toEqual(['get_active_im_window', 'attach_to_window'])
    expect(host.ipc.requests.find((r) => r.name === 'attach_to_window')?.args).toEqual({ hwnd: 101 })
    expect(store.attachedApp).toEqual(W1)
    expect(tracked(await sample(), 101)).toBe(true)

    // the same window again: no new attach, tracking goes on
    expect(await poll(W1)).toEqual(['get_active_im_window'])
    expect(tracked(await sample(), 101)).toBe(true)

    // switch turned off: no command, tracking stops
    host.clear()
    store.toggleAutoAttach()
    expect(host.sent()).toEqual([])
    expect(await sample()).toEqual([])

    // the same window with the switch off: nothing but the poll
    expect(await poll(W1)).toEqual(['get_active_im_window'])
    expect(await sample()).toEqual([])

    // another window with the switch off: attached, not docked
    expect(await poll(W2)).toEqual(['get_active_im_window'])
    expect(store.attachedApp).toEqual(W2)
    expect(await sample()).toEqual([])

    // switch turned on: docked at once (the click put the main window in front), tracking, no attach
    host.clear()
    store.toggleAutoAttach()
    await vi.advanceTimersByTimeAsync(0)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
    expect(host.ipc.requests.at(-1)?.args).toEqual({ x: 900, y: 50, width: 0, height: 700, hwnd: 202 })
    expect(tracked(await sample(), 202)).toBe(true)

    // a failing tracking step stops tracking; the next poll of the same window restarts it
    host.commands.set('get_window_rect', refuse('Window not found'))
    const failing = await sample()
    expect(failing).toEqual(['is_window_active 202', 'get_window_rect 202'])
    expect(loggedTexts()).toEqual(['Position tracking error:'])
    host.commands.set('get_window_rect', ok(RECT))
    expect(await sample()).toEqual([])
    expect(await poll(W2)).toEqual(['get_active_im_window'])
    expect(tracked(await sample(), 202)).toBe(true)

    // the browser switch forgets the window; nothing follows it any more
    await store.toggleAttachToBrowser()
    expect(store.attachedApp).toBeNull()
    expect(await sample()).toEqual([])

    // and the next poll attaches again as a new window
    expect(await poll(W2)).toEqual(['get_active_im_window', 'attach_to_window'])
  })

  it('docks the main window at the chat window right edge with its top and height, keeping its width', async () => {
    const { poll, sample } = loop()
    await poll(W1)
    await sample()
    const moves = host.ipc.requests.filter((r) => r.name === 'set_current_window_position')
    expect(moves.at(-1)?.args).toEqual({ x: 900, y: 50, width: 0, height: 700, hwnd: 101 })
  })

  it('leaves the main window where it is while the chat window is not in front', async () => {
    const { poll, sample } = loop()
    host.commands.set('is_window_active', ok(false))
    await poll(W1)
    const commands = await sample()
    expect(new Set(commands)).toEqual(new Set(['is_window_active 101']))
  })

  it('keeps the new window after a refused attach and docks it at the next poll', async () => {
    const { store, poll, sample, tracked } = loop()
    host.commands.set('attach_to_window', refuse('Window not found'))
    await poll(W1)
    expect(store.attachedApp).toEqual(W1)
    expect(loggedTexts()).toEqual(['Failed to attach to app:'])
    expect(await sample()).toEqual([])
    expect(await poll(W1)).toEqual(['get_active_im_window'])
    expect(tracked(await sample(), 101)).toBe(true)
  })

  it.each([
    ['no chat window in front', () => host.commands.set('get_active_im_window', NO_CHAT_WINDOW), []],
    [
      'another refusal of the host',
      () => host.commands.set('get_active_im_window', refuse('get_active_im_window failed: bad_alloc')),
      ['Auto attach error:'],
    ],
    [
      'an answer without a window',
      () => host.commands.set('get_active_im_window', ok({ title: '', process_name: '', hwnd: 0 })),
      [],
    ],
    [
      'a failure of the bridge itself',
      () => {
        delete window.__velbrook_ipc
      },
      ['Failed to listen for window changes:', 'Auto attach error:'],
    ],
  ])('after %s, logs only what is no ordinary answer', async (_name, arrange, logged) => {
    const store = useChatWindowStore()
    store.startAutoAttach()
    arrange()
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(store.attachedApp).toBeNull()
    expect(loggedTexts()).toEqual(logged)
  })
})

describe('following the window manager', () => {
  // A started loop with W1 attached and docked.
  async function docked() {
    const store = useChatWindowStore()
    store.startAutoAttach()
    host.commands.set('get_active_im_window', ok(W1))
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(store.attachedApp).toEqual(W1)
    host.clear()
    return store
  }

  it('runs the attachment step as soon as the front window changes', async () => {
    const store = useChatWindowStore()
    store.startAutoAttach()
    await vi.advanceTimersByTimeAsync(10)
    changed({ front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W2)
    // the news named the window: attached (which docks it) without a question, and docked once
    expect(host.sent()).toEqual(['plugin:event|listen', 'attach_to_window'])
    // the same window in front again: docked beside it, still without a question
    host.clear()
    changed({ front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
  })

  it('follows a move of the attached window only, and only while tracking', async () => {
    const store = await docked()
    changed({ moved: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual([])
    changed({ moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(TRACKING)
    host.clear()
    store.toggleAutoAttach()
    changed({ moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual([])
  })

  it('follows a move without asking whether the chat window is in front once the host tells front changes', async () => {
    await docked()
    // the chat window came to the front: its moves need no question
    changed({ front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    changed({ moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
    // another program in front: a move of the chat window leaves the main window alone
    changed({ front_changed: true, front_window: null })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    changed({ moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual([])
    // a front change whose attach is still out: the move asks the host
    host.commands.set('attach_to_window', () => new Promise(() => {}))
    changed({ front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    changed({ moved: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(TRACKING)
  })

  it('docks beside the rectangle a move brought, and asks for it only where the news have none', async () => {
    await docked()
    changed({ front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    const moved = { hwnd: W1.hwnd, left: 140, top: 60, right: 640, bottom: 680 }
    changed({ moved: [W1.hwnd, W2.hwnd], rects: [{ ...moved, hwnd: W2.hwnd, left: 0 }, moved] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['set_current_window_position'])
    expect(host.ipc.requests.at(-1)?.args).toEqual({ x: 640, y: 60, width: 0, height: 620, hwnd: W1.hwnd })
    // only the other window's rectangle came: the step reads the attached one's
    host.clear()
    changed({ moved: [W1.hwnd, W2.hwnd], rects: [{ ...moved, hwnd: W2.hwnd }] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
  })

  it('drops the attachment when the attached window is gone, and only then', async () => {
    const store = await docked()
    changed({ gone: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W1)
    changed({ gone: [W1.hwnd], moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toBeNull()
    expect(store.attachedWindowClosed).toBe(true)
    // nothing follows the closed window, not even the safety net
    host.commands.set('get_active_im_window', NO_CHAT_WINDOW)
    host.clear()
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(host.sent()).toEqual(['get_active_im_window'])
    // another chat window attached: no longer "closed"
    changed({ front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    expect([store.attachedApp, store.attachedWindowClosed]).toEqual([W2, false])
  })

  it('keeps the safety net where no event comes: one tick asks for the front window, then docks', async () => {
    await docked()
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    // the attached window was found in front: no second question whether it is
    expect(host.sent()).toEqual(['get_active_im_window', 'get_window_rect', 'set_current_window_position'])
    // another program in front: the tick leaves the main window where it is
    host.commands.set('get_active_im_window', NO_CHAT_WINDOW)
    host.clear()
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(host.sent()).toEqual(['get_active_im_window'])
  })

  it('once the host tells front changes, a rarer tick only looks for a missed front window and attaches a new one', async () => {
    const store = await docked()
    changed({ front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    // the same window in front: the host would have told a move
    await vi.advanceTimersByTimeAsync(WATCHED_POLL_INTERVAL_MS - 20)
    expect(host.sent()).toEqual([])
    await vi.advanceTimersByTimeAsync(20)
    expect(host.sent()).toEqual(['get_active_im_window'])
    // a front change the host did not tell: attached (which docks it)
    host.commands.set('get_active_im_window', ok(W2))
    host.clear()
    await vi.advanceTimersByTimeAsync(WATCHED_POLL_INTERVAL_MS)
    expect(store.attachedApp).toEqual(W2)
    expect(host.sent()).toEqual(['get_active_im_window', 'attach_to_window'])
    // its moves are followed on the host's news
    host.clear()
    changed({ moved: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
  })

  it('takes a window under a known handle but of another program as a new window', async () => {
    const store = await docked()
    const reused = { title: 'Terminal', process_name: 'Slack.exe', hwnd: W1.hwnd }
    changed({ front_changed: true, front_window: reused })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(reused)
    expect(host.sent()).toContain('attach_to_window')
  })

  it('keeps only the latest answer when two attachment steps overlap', async () => {
    const store = await docked()
    let answerFirst: (answer: ReturnType<typeof ok>) => void = () => {}
    host.commands.set('get_active_im_window', () => new Promise((resolve) => (answerFirst = resolve)))
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS) // the safety net asks; its answer is slow
    changed({ front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    answerFirst(ok(W2)) // the older answer comes last
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W1)
    expect(host.sent()).not.toContain('attach_to_window')
  })

  it("attaches the last chat window a burst of front changes named, and the user's click into the main window after a switch keeps it", async () => {
    const store = await docked()
    changed({ front_changed: true, front_window: W2 })
    changed({ front_changed: true, front_window: W1 })
    changed({ front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W2)
    // the host's news of the main window coming to the front name no window and attach none
    changed({ front_changed: true, front_window: null })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W2)
    expect(host.sent()).not.toContain('get_active_im_window')
  })

  it('attaches nothing while a delivery runs, and catches up after it', async () => {
    const store = await docked()
    let finishSend: (answer: ReturnType<typeof ok>) => void = () => {}
    host.commands.set('send_text_to_window', () => new Promise((resolve) => (finishSend = resolve)))
    const sending = store.sendTextToApp('hello')
    host.commands.set('get_active_im_window', ok(W2))
    changed({ front_changed: true })
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(host.sent().filter((n) => n === 'get_active_im_window' || n === 'attach_to_window')).toEqual([])
    finishSend(ok())
    await sending
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W2)
    expect(host.sent()).toContain('attach_to_window')
  })

  it('holds a delivery asked for while the front window change is still being looked at, and sends it to the new window', async () => {
    const store = await docked()
    let attached: (answer: ReturnType<typeof ok>) => void = () => {}
    host.commands.set('attach_to_window', () => new Promise((resolve) => (attached = resolve)))
    host.commands.set('send_text_to_window', ok())
    changed({ front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    const sending = store.sendTextToApp('hello')
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).not.toContain('send_text_to_window')
    attached(ok())
    await sending
    expect(host.ipc.requests.find((r) => r.name === 'send_text_to_window')?.args).toEqual({ hwnd: 202, text: 'hello' })
  })

  it('fails a delivery whose window closed while it waited for the attachment step, and sends nothing', async () => {
    const store = await docked()
    let attached: (answer: ReturnType<typeof ok>) => void = () => {}
    host.commands.set('attach_to_window', () => new Promise((resolve) => (attached = resolve)))
    host.commands.set('send_text_to_window', ok())
    changed({ front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    const sending = store.sendTextToApp('hello')
    const outcome = expect(sending).rejects.toMatchObject({ code: 'window_gone' })
    changed({ gone: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    attached(ok())
    await outcome
    expect(host.sent()).not.toContain('send_text_to_window')
  })

  it.each([
    ['sendTextToApp', 'send_text_to_window', (s: ReturnType<typeof useChatWindowStore>) => s.sendTextToApp('hi')],
    ['pasteTextToApp', 'paste_text_to_window', (s: ReturnType<typeof useChatWindowStore>) => s.pasteTextToApp('hi')],
    [
      'deliverFileToApp',
      'send_file_to_window',
      (s: ReturnType<typeof useChatWindowStore>) => s.deliverFileToApp({ path: '/a.pdf', isImage: false }, 'send'),
    ],
  ] as const)('%s into a closed window drops the attachment at once', async (_name, command, deliver) => {
    const store = await docked()
    host.commands.set(command, refuse(CLOSED_TEXT, 'window_gone'))
    await deliver(store).catch(() => {})
    expect(store.attachedApp).toBeNull()
    expect(store.attachedWindowClosed).toBe(true)
    // any other refusal keeps it, the same words under another code too: the code decides
    for (const other of [refuse('Failed to set foreground window'), refuse(CLOSED_TEXT, 'failed')]) {
      store.attachedApp = W1
      host.commands.set(command, other)
      await deliver(store).catch(() => {})
      expect(store.attachedApp).toEqual(W1)
    }
  })
})

describe('sending, pasting and copying', () => {
  it.each([
    ['sendTextToApp', 'send_text_to_window', true, 'Failed to send text:'],
    ['pasteTextToApp', 'paste_text_to_window', true, 'Failed to paste text:'],
  ] as const)('%s goes to the attached window only, and a refusal %s', async (action, command, passesOn, logText) => {
    const store = useChatWindowStore()
    await expect(store[action]('hello')).rejects.toThrow('No chat window attached')
    expect(host.sent()).toEqual([])

    store.attachedApp = W1
    host.commands.set(command, ok())
    await store[action]('hello')
    expect(host.ipc.requests.at(-1)).toEqual({ name: command, args: { hwnd: 101, text: 'hello' } })

    host.commands.set(command, refuse('Window not found'))
    const outcome = store[action]('hello')
    if (passesOn) await expect(outcome).rejects.toThrow('Window not found')
    else await expect(outcome).resolves.toBeUndefined()
    expect(loggedTexts()).toEqual([logText, logText])
  })

  it('copies without a window and passes a refusal on', async () => {
    const store = useChatWindowStore()
    host.commands.set('copy_to_clipboard', ok())
    await store.copyToClipboard('text')
    expect(host.ipc.requests.at(-1)).toEqual({ name: 'copy_to_clipboard', args: { text: 'text' } })
    host.commands.set('copy_to_clipboard', refuse('Clipboard busy'))
    await expect(store.copyToClipboard('text')).rejects.toThrow('Clipboard busy')
    expect(loggedTexts()).toEqual(['Failed to copy to clipboard:'])
  })
})

describe('window switches', () => {
  it('puts always-on-top back when the window refuses it', async () => {
    const store = useChatWindowStore()
    host.commands.set('plugin:window|set_always_on_top', refuse('not allowed'))
    await expect(store.toggleAlwaysOnTop()).rejects.toThrow('not allowed')
    expect(store.alwaysOnTop).toBe(false)
    expect(localStorage.getItem('alwaysOnTop')).toBeNull()
    expect(loggedTexts()).toEqual(['Failed to toggle always on top:'])
  })

  it('changes nothing when the host refuses the browser switch', async () => {
    const store = useChatWindowStore()
    store.attachedApp = W1
    host.commands.set('set_attach_to_browser', refuse('Browser attach settings not initialized'))
    await expect(store.toggleAttachToBrowser()).rejects.toThrow('Browser attach settings not initialized')
    expect([store.attachToBrowser, store.attachedApp]).toEqual([false, W1])
  })
})

describe('file delivery', () => {
  it.each([
    ['paste', true, 'paste_image_to_window', { hwnd: 101, file_path: '/pics/cat.png', base64_image: null }],
    ['send', true, 'send_image_to_window', { hwnd: 101, file_path: '/pics/cat.png', base64_image: null }],
    ['paste', false, 'paste_file_to_window', { hwnd: 101, file_path: '/pics/cat.png' }],
    ['send', false, 'send_file_to_window', { hwnd: 101, file_path: '/pics/cat.png' }],
  ] as const)('%s of an image (%s) goes as %s', async (mode, isImage, command, args) => {
    const store = useChatWindowStore()
    await expect(store.deliverFileToApp({ path: '/pics/cat.png', isImage }, mode)).rejects.toThrow(
      'No chat window attached',
    )
    expect(host.sent()).toEqual([])

    store.attachedApp = W1
    host.commands.set(command, ok())
    await store.deliverFileToApp({ path: '/pics/cat.png', isImage }, mode)
    expect(host.ipc.requests.at(-1)).toEqual({ name: command, args })
  })

  it.each([
    ['paste', 'Failed to paste file to window:'],
    ['send', 'Failed to send file to window:'],
  ] as const)('a refused %s is logged and passed on', async (mode, logText) => {
    const store = useChatWindowStore()
    store.attachedApp = W1
    host.commands.set(`${mode}_file_to_window`, refuse('Failed to set file to clipboard: gone'))
    await expect(store.deliverFileToApp({ path: '/docs/a.pdf', isImage: false }, mode)).rejects.toThrow(
      'Failed to set file to clipboard: gone',
    )
    expect(loggedTexts()).toEqual([logText])
  })
})

describe('sending a GIF', () => {
  const gif = (title: string) => ({
    id: 'a',
    title,
    images: { original: { url: 'http://x/a.gif' }, fixed_width_small: { url: '' } },
  })

  it.each([
    ['attached window', { ...W1, title: 'Chat' }, gif('Cat'), 'Cat', 101, { kind: 'sent', appName: 'Chat' }],
    ['no window', null, gif(''), 'gif', null, { kind: 'copied' }],
    ['window without handle', { ...W1, hwnd: 0 }, gif('Ta'), 'Ta', null, { kind: 'copied' }],
  ])('%s', async (_, attached, item, title, hwnd, outcome) => {
    const store = useChatWindowStore()
    store.attachedApp = attached
    host.commands.set('download_and_copy_gif', ok())
    expect(await store.sendGif(item)).toEqual(outcome)
    expect(host.ipc.requests.at(-1)).toEqual({
      name: 'download_and_copy_gif',
      args: { gif_url: 'http://x/a.gif', gif_title: title, target_hwnd: hwnd },
    })
  })

  it('reports a failed download', async () => {
    host.commands.set('download_and_copy_gif', refuse('download failed'))
    expect(await useChatWindowStore().sendGif(gif('a'))).toEqual({ kind: 'failed' })
    expect(loggedTexts()).toEqual(['Failed to download and copy GIF:'])
  })
})
