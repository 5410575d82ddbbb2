import { describe, expect, it, vi } from 'vitest'
import { ok, refuse } from './fakeHost.testkit'
import { POLL_INTERVAL_MS, useChatWindowStore, WATCHED_POLL_INTERVAL_MS } from './chatWindow'
import {
  changed,
  docked,
  host,
  loggedTexts,
  NO_CHAT_WINDOW,
  setUpChatWindowTests,
  RECT,
  TRACKING,
  W1,
  W2,
} from './chatWindow.testkit'

setUpChatWindowTests()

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
    changed(host, { moved: [W1.hwnd, W2.hwnd] })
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
  it('runs the attachment step as soon as the front window changes', async () => {
    const store = useChatWindowStore()
    store.startAutoAttach()
    await vi.advanceTimersByTimeAsync(10)
    changed(host, { front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W2)
    // the news named the window: attached (which docks it) without a question, and docked once
    expect(host.sent()).toEqual(['plugin:event|listen', 'attach_to_window'])
    // the same window in front again: docked beside it, still without a question
    host.clear()
    changed(host, { front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
  })

  it('follows a move of the attached window only, and only while tracking', async () => {
    const store = await docked(host)
    changed(host, { moved: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual([])
    changed(host, { moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(TRACKING)
    host.clear()
    store.toggleAutoAttach()
    changed(host, { moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual([])
  })

  it('follows a move without asking whether the chat window is in front once the host tells front changes', async () => {
    await docked(host)
    // the chat window came to the front: its moves need no question
    changed(host, { front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    changed(host, { moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
    // another program in front: a move of the chat window leaves the main window alone
    changed(host, { front_changed: true, front_window: null })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    changed(host, { moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual([])
    // a front change whose attach is still out: the move asks the host
    host.commands.set('attach_to_window', () => new Promise(() => {}))
    changed(host, { front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    changed(host, { moved: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(TRACKING)
  })

  it('docks beside the rectangle a move brought, and asks for it only where the news have none', async () => {
    await docked(host)
    changed(host, { front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    const moved = { hwnd: W1.hwnd, left: 140, top: 60, right: 640, bottom: 680 }
    changed(host, { moved: [W1.hwnd, W2.hwnd], rects: [{ ...moved, hwnd: W2.hwnd, left: 0 }, moved] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['set_current_window_position'])
    expect(host.ipc.requests.at(-1)?.args).toEqual({ x: 640, y: 60, width: 0, height: 620, hwnd: W1.hwnd })
    // only the other window's rectangle came: the step reads the attached one's
    host.clear()
    changed(host, { moved: [W1.hwnd, W2.hwnd], rects: [{ ...moved, hwnd: W2.hwnd }] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
  })

  it('docks beside the front window with the rectangle that the news of its raise brought, a frame before or with the front change', async () => {
    await docked(host)
    changed(host, { front_changed: true, front_window: null })
    await vi.advanceTimersByTimeAsync(10)
    const raised = { hwnd: W1.hwnd, left: 140, top: 60, right: 640, bottom: 680 }
    const dockedBeside = { x: 640, y: 60, width: 0, height: 620, hwnd: W1.hwnd }
    // the raise first (another program is in front: nothing moves), then the front change
    host.clear()
    changed(host, { moved: [W1.hwnd], rects: [raised] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual([])
    changed(host, { front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['set_current_window_position'])
    expect(host.ipc.requests.at(-1)?.args).toEqual(dockedBeside)
    // both in one news
    host.clear()
    changed(host, { front_changed: true, front_window: W1, moved: [W1.hwnd], rects: [raised] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['set_current_window_position'])
    expect(host.ipc.requests.at(-1)?.args).toEqual(dockedBeside)
    // a later move that brought no rectangle: the step reads it
    changed(host, { front_changed: true, front_window: null, moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    host.clear()
    changed(host, { front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
    // a new window in front is docked by its attach alone, whatever rectangles came
    host.clear()
    const both = [raised, { ...raised, hwnd: W2.hwnd }]
    changed(host, { front_changed: true, front_window: W2, moved: [W1.hwnd, W2.hwnd], rects: both })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['attach_to_window'])
    // a rectangle of the window attached before it is not this one's: the step reads it
    host.clear()
    changed(host, { front_changed: true, front_window: W2, moved: [W1.hwnd], rects: [raised] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
    expect(host.ipc.requests.at(-1)?.args).toEqual({ x: 900, y: 50, width: 0, height: 700, hwnd: W2.hwnd })
  })

  it('drops the attachment when the attached window is gone, and only then', async () => {
    const store = await docked(host)
    changed(host, { gone: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W1)
    changed(host, { gone: [W1.hwnd], moved: [W1.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toBeNull()
    expect(store.attachedWindowClosed).toBe(true)
    // nothing follows the closed window, not even the safety net
    host.commands.set('get_active_im_window', NO_CHAT_WINDOW)
    host.clear()
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(host.sent()).toEqual(['get_active_im_window'])
    // another chat window attached: no longer "closed"
    changed(host, { front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    expect([store.attachedApp, store.attachedWindowClosed]).toEqual([W2, false])
  })

  it('keeps the safety net where no event comes: one tick asks for the front window, then docks', async () => {
    await docked(host)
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
    const store = await docked(host)
    changed(host, { front_changed: true, front_window: W1 })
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
    changed(host, { moved: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).toEqual(['get_window_rect', 'set_current_window_position'])
  })

  it('takes a window under a known handle but of another program as a new window', async () => {
    const store = await docked(host)
    const reused = { title: 'Terminal', process_name: 'Slack.exe', hwnd: W1.hwnd }
    changed(host, { front_changed: true, front_window: reused })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(reused)
    expect(host.sent()).toContain('attach_to_window')
  })

  it('keeps only the latest answer when two attachment steps overlap', async () => {
    const store = await docked(host)
    let answerFirst: (answer: ReturnType<typeof ok>) => void = () => {}
    host.commands.set('get_active_im_window', () => new Promise((resolve) => (answerFirst = resolve)))
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS) // the safety net asks; its answer is slow
    changed(host, { front_changed: true, front_window: W1 })
    await vi.advanceTimersByTimeAsync(10)
    answerFirst(ok(W2)) // the older answer comes last
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W1)
    expect(host.sent()).not.toContain('attach_to_window')
  })

  it("attaches the last chat window a burst of front changes named, and the user's click into the main window after a switch keeps it", async () => {
    const store = await docked(host)
    changed(host, { front_changed: true, front_window: W2 })
    changed(host, { front_changed: true, front_window: W1 })
    changed(host, { front_changed: true, front_window: W2 })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W2)
    // the host's news of the main window coming to the front name no window and attach none
    changed(host, { front_changed: true, front_window: null })
    await vi.advanceTimersByTimeAsync(10)
    expect(store.attachedApp).toEqual(W2)
    expect(host.sent()).not.toContain('get_active_im_window')
  })
})

describe('window switches', () => {
  it('changes nothing when the host refuses the browser switch', async () => {
    const store = useChatWindowStore()
    store.attachedApp = W1
    host.commands.set('set_attach_to_browser', refuse('Browser attach settings not initialized'))
    await expect(store.toggleAttachToBrowser()).rejects.toThrow('Browser attach settings not initialized')
    expect([store.attachToBrowser, store.attachedApp]).toEqual([false, W1])
  })
})
