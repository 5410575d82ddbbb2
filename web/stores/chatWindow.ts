// The main window follows the chat window the user works in. The host tells
// the page what the window manager did (the front window changed, the
// attached window moved or closed), and the page acts on it at once: the
// attachment step takes the chat window that the host's news of a front
// change name (the last one that came to the front; the safety net asks
// which one is in front) and remembers it; while auto-attach is on, the main
// window docks beside it and the position step keeps it there while the
// chat window is in front. One timer runs both steps every 2,000 ms for a
// window manager that tells nothing; once the host has told a front change,
// the timer's tick only looks for a front window it missed, every 6,000 ms.
// Deliveries into the attached window (the delivery store) hold the
// attachment step back while they run.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import * as host from '../host/commands'
import { listen, type UnlistenFn } from '../host/event'
import { isRefusal } from '../host/refusal'
import type { WindowInfo, WindowRect } from '../host/commands'
import { readStoredFlag, storeFlag } from '../preferences/storedValues'

export type { WindowInfo, WindowRect } from '../host/commands'

// The safety net behind the host's events: one timer for both steps, so that
// an idle page wakes once per interval.
export const POLL_INTERVAL_MS = 2000
// Once the host has told a front change, its news carry the loop and the
// net only catches what they missed: a call costs the idle page about as
// much as all else it does, so the net looks less often.
export const WATCHED_POLL_INTERVAL_MS = 6000

export const AUTO_ATTACH_KEY = 'autoAttachEnabled'
export const ATTACH_TO_BROWSER_KEY = 'attachToBrowser'

// What the host says once per frame at most when the window manager did something.
export const WINDOWS_CHANGED_EVENT = 'chat-window://changed'
export interface WindowsChanged {
  front_changed: boolean
  // The last chat window that came to the front, recognised by the host as
  // it did (the user's click into the main window right after does not
  // hide it); null when none did, or another program's window came after it.
  front_window: WindowInfo | null
  moved: number[]
  gone: number[]
  // The moved windows' rectangles as the host sent the news (a window it
  // could not read is missing).
  rects: (WindowRect & { hwnd: number })[]
}

// Whether the attached window is the front window, as far as a step knows.
type FrontWindow = 'attached' | 'other' | 'unknown'
// What an attachment step learned, and whether it docked the main window
// itself (a new attachment does), which spares the position step.
interface StepOutcome {
  front: FrontWindow
  docked: boolean
}
const learned = (front: FrontWindow, docked = false): StepOutcome => ({ front, docked })

export const useChatWindowStore = defineStore('chatWindow', () => {
  const attachedApp = ref<WindowInfo | null>(null)
  // The attached window closed and no other one was attached since.
  const attachedWindowClosed = ref(false)
  const autoAttachEnabled = ref(true)
  const attachToBrowser = ref(false)

  let pollTimer: ReturnType<typeof setInterval> | null = null
  // The position step follows the attached window (auto-attach on).
  let tracking = false
  let unlistenChanges: UnlistenFn | null = null
  let listening = false
  // Only the latest attachment step's answer counts: answers may come out of order.
  let attachRound = 0
  // While a delivery holds it, the attachment step waits: an attach would
  // bring the main window to the front while the delivery waits for the chat
  // window.
  let holds = 0
  let attachWhenReleased = false
  // What the last attachment step learned of the front window. It holds
  // until the host says the front window changed, so it is trusted only once
  // the host has shown that it says so (a window manager without
  // _NET_ACTIVE_WINDOW never does).
  let front: FrontWindow = 'unknown'
  let hostTellsFrontChanges = false
  // The attached window's rectangle as the host's latest news of its moves
  // brought it (none when they brought none). The window manager raises the
  // window it brings to the front, and the host tells that move a frame
  // before, or with, the front change: the position step that follows the
  // front change need not ask for it.
  let newsRect: (WindowRect & { hwnd: number }) | undefined
  // The latest attachment step while it runs.
  let attaching: Promise<StepOutcome> | null = null

  function stopTracking(): void {
    tracking = false
  }

  // The attached window closed: the host's news said so, or a delivery
  // found it gone.
  function dropClosedWindow(): void {
    attachedApp.value = null
    attachedWindowClosed.value = true
    stopTracking()
  }

  // `known` is what the caller knows of the front window; unknown, the step
  // asks. `moved` is the attached window's rectangle where the host's news
  // brought it; without it, the step asks for it.
  async function positionStep(known: FrontWindow = 'unknown', moved?: WindowRect): Promise<void> {
    const target = attachedApp.value
    if (!target) {
      stopTracking()
      return
    }
    const hwnd = target.hwnd
    try {
      // The main window stays put while the user works elsewhere.
      if (known === 'other') return
      if (known === 'unknown' && !(await host.isWindowActive({ hwnd }))) return
      const rect = moved ?? (await host.getWindowRect({ hwnd }))
      await host.setCurrentWindowPosition({
        x: rect.right,
        y: rect.top,
        width: 0,
        height: rect.bottom - rect.top,
        hwnd,
      })
    } catch (error) {
      console.error('Position tracking error:', error)
      stopTracking()
    }
  }

  function startTracking(): void {
    tracking = attachedApp.value !== null
  }

  const sameWindow = (a: WindowInfo | null, b: WindowInfo) => a?.hwnd === b.hwnd && a.process_name === b.process_name

  // Answers what it learned of the front window, which spares the position
  // step its own question. While its answer is out, deliveries wait for it
  // (holdAttaching). `news` is the host's news of the window that came to the
  // front (null: no chat window); without news, the step asks.
  function attachStep(news?: WindowInfo | null): Promise<StepOutcome> {
    const step = askAndAttach(news)
    attaching = step
    void step.finally(() => {
      if (attaching === step) attaching = null
    })
    return step
  }

  async function askAndAttach(news?: WindowInfo | null): Promise<StepOutcome> {
    if (holds > 0) {
      attachWhenReleased = true
      return learned('unknown')
    }
    const round = ++attachRound
    const found = news === undefined ? await askFrontWindow(round) : (news ?? 'other')
    if (typeof found === 'string') return learned(found)
    if (!found.hwnd) return learned('unknown')
    if (!sameWindow(attachedApp.value, found)) {
      attachedApp.value = found
      newsRect = undefined
      attachedWindowClosed.value = false
      if (!autoAttachEnabled.value) return learned('attached')
      let docked = false
      try {
        await host.attachToWindow({ hwnd: found.hwnd })
        startTracking()
        docked = true
      } catch (error) {
        console.error('Failed to attach to app:', error)
      }
      // The front window may have changed again meanwhile.
      return round === attachRound ? learned('attached', docked) : learned('unknown', docked)
    }
    // The same window, maybe under a new title.
    if (attachedApp.value?.title !== found.title) attachedApp.value = found
    if (autoAttachEnabled.value && !tracking) startTracking()
    else if (!autoAttachEnabled.value && tracking) stopTracking()
    return learned('attached')
  }

  // The recognised chat window in front, or what the answer says of the front window.
  async function askFrontWindow(round: number): Promise<WindowInfo | FrontWindow> {
    let found: WindowInfo | null
    try {
      found = await host.getActiveImWindow()
    } catch (error) {
      // The host's ordinary answer while no chat window is in front.
      if (isRefusal(error, 'not_chat_window')) return round === attachRound ? 'other' : 'unknown'
      console.error('Auto attach error:', error)
      return 'unknown'
    }
    if (round !== attachRound || !found) return 'unknown'
    return found
  }

  // The attachment step, then, unless the attach docked the main window
  // itself, the position step.
  async function attachThenPosition(news?: WindowInfo | null): Promise<void> {
    const step = await attachStep(news)
    front = step.front
    if (tracking && !step.docked) await positionStep(front, rectFromNews())
  }

  // The attached window's rectangle from the host's news, when they brought it.
  function rectFromNews(): WindowRect | undefined {
    const hwnd = attachedApp.value?.hwnd
    return newsRect !== undefined && newsRect.hwnd === hwnd ? newsRect : undefined
  }

  // The safety net's tick. Once the host has shown that it tells front
  // changes, it tells the attached window's moves too: the tick then only
  // looks for a front window whose change it missed (attaching one docks it).
  async function safetyNetTick(): Promise<void> {
    if (!hostTellsFrontChanges) return attachThenPosition()
    front = (await attachStep()).front
  }

  function onWindowsChanged(change: WindowsChanged): void {
    const hwnd = attachedApp.value?.hwnd
    if (hwnd !== undefined && change.gone.includes(hwnd)) dropClosedWindow()
    if (hwnd !== undefined && change.moved.includes(hwnd)) newsRect = change.rects.find((r) => r.hwnd === hwnd)
    if (change.front_changed) {
      if (!hostTellsFrontChanges) {
        hostTellsFrontChanges = true
        if (pollTimer !== null) startPoll()
      }
      front = 'unknown'
      void attachThenPosition(change.front_window ?? null)
    } else if (hwnd !== undefined && tracking && change.moved.includes(hwnd)) {
      void positionStep(hostTellsFrontChanges ? front : 'unknown', rectFromNews())
    }
  }

  async function listenForChanges(): Promise<void> {
    if (listening) return
    listening = true
    try {
      const unlisten = await listen<WindowsChanged>(WINDOWS_CHANGED_EVENT, (event) => onWindowsChanged(event.payload))
      if (listening) unlistenChanges = unlisten
      else unlisten()
    } catch (error) {
      listening = false
      console.error('Failed to listen for window changes:', error)
    }
  }

  function startPoll(): void {
    if (pollTimer !== null) clearInterval(pollTimer)
    const interval = hostTellsFrontChanges ? WATCHED_POLL_INTERVAL_MS : POLL_INTERVAL_MS
    pollTimer = setInterval(() => void safetyNetTick(), interval)
  }

  function startAutoAttach(): void {
    startPoll()
    void listenForChanges()
  }

  // Ends the poll, the tracking and the listening, so that nothing runs on after the page.
  function stopAutoAttach(): void {
    if (pollTimer !== null) clearInterval(pollTimer)
    pollTimer = null
    stopTracking()
    listening = false
    unlistenChanges?.()
    unlistenChanges = null
  }

  // A delivery holds the attachment step back while it runs, and goes to
  // the window that a step still running finds (the user may have just
  // brought it to the front): the hold answers the attached window once that
  // step has ended, or null. Every hold ends with releaseAttaching.
  async function holdAttaching(): Promise<WindowInfo | null> {
    holds++
    if (attaching) await attaching
    return attachedApp.value
  }

  // Ends a hold; once the last one has ended, a step it held back runs.
  function releaseAttaching(): void {
    holds--
    if (holds === 0 && attachWhenReleased) {
      attachWhenReleased = false
      void attachStep().then((step) => (front = step.front))
    }
  }

  function toggleAutoAttach(): void {
    autoAttachEnabled.value = !autoAttachEnabled.value
    storeFlag(AUTO_ATTACH_KEY, autoAttachEnabled.value)
    if (pollTimer === null) startAutoAttach()
    if (!autoAttachEnabled.value) stopTracking()
    else if (attachedApp.value && !tracking) {
      startTracking()
      // Docked at once, though the switch's click put the main window in front.
      void positionStep('attached')
    }
  }

  async function toggleAttachToBrowser(): Promise<boolean> {
    const next = !attachToBrowser.value
    try {
      await host.setAttachToBrowser({ include_browsers: next })
    } catch (error) {
      console.error('Failed to toggle attach to browser:', error)
      throw error
    }
    attachToBrowser.value = next
    attachedApp.value = null
    storeFlag(ATTACH_TO_BROWSER_KEY, next)
    return next
  }

  // Start-up steps, run by the start-up sequence in its order.
  function initAutoAttachSwitch(): void {
    const stored = readStoredFlag(AUTO_ATTACH_KEY)
    if (stored !== null) autoAttachEnabled.value = stored
  }

  async function initAttachToBrowser(): Promise<void> {
    try {
      const stored = readStoredFlag(ATTACH_TO_BROWSER_KEY)
      if (stored !== null) {
        attachToBrowser.value = stored
        await host.setAttachToBrowser({ include_browsers: stored })
      } else {
        attachToBrowser.value = (await host.getAttachToBrowser()) === true
        storeFlag(ATTACH_TO_BROWSER_KEY, attachToBrowser.value)
      }
    } catch (error) {
      console.error('Failed to initialize attach to browser status:', error)
    }
  }

  return {
    attachedApp,
    attachedWindowClosed,
    autoAttachEnabled,
    attachToBrowser,
    startAutoAttach,
    stopAutoAttach,
    toggleAutoAttach,
    toggleAttachToBrowser,
    holdAttaching,
    releaseAttaching,
    dropClosedWindow,
    initAutoAttachSwitch,
    initAttachToBrowser,
  }
})
