// The chat-window and delivery stores' tests: two chat windows, the host
// that answers the following loop's commands, the host's news of what the
// window manager did, and a started loop with a window docked. Never
// imported by the program.
import { afterEach, beforeEach, expect, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { installFakeHost, ok, refuse, type FakeHost } from './fakeHost.testkit'
import { POLL_INTERVAL_MS, useChatWindowStore, WINDOWS_CHANGED_EVENT, type WindowsChanged } from './chatWindow'

export const W1 = { title: 'Chat one', process_name: 'Telegram.exe', hwnd: 101 }
export const W2 = { title: 'Chat two', process_name: 'WeChat.exe', hwnd: 202 }
export const RECT = { left: 100, top: 50, right: 900, bottom: 750 }
export const TRACKING = ['is_window_active', 'get_window_rect', 'set_current_window_position']
// The host's ordinary answer while no chat window is in front, and its
// refusal of a delivery into a closed window.
export const NO_CHAT_WINDOW = refuse('Active window is not an IM application or supported browser', 'not_chat_window')
export const CLOSED_TEXT = 'The chat window was closed. Bring the chat window to the front and try again.'

// A fake host that docks, reads and places windows, with no chat window in
// front yet; fake timers and fresh stores.
function installChatWindowHost(): FakeHost {
  vi.useFakeTimers()
  localStorage.clear()
  const host = installFakeHost()
  host.commands.set('get_active_im_window', NO_CHAT_WINDOW)
  host.commands.set('attach_to_window', ok())
  host.commands.set('is_window_active', ok(true))
  host.commands.set('get_window_rect', ok(RECT))
  host.commands.set('set_current_window_position', ok())
  host.commands.set('set_attach_to_browser', ok())
  setActivePinia(createPinia())
  return host
}

// The page's event listeners outlive a test's fake host: end them with the store.
function endChatWindowTest(): void {
  useChatWindowStore().stopAutoAttach()
  vi.useRealTimers()
  vi.restoreAllMocks()
}

// The current test's fake host (a live binding, set before each test).
export let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>

// Registers the hooks that give each test of the calling file a fresh fake
// host and stores, with the console's errors recorded and kept off the output.
export function setUpChatWindowTests(): void {
  beforeEach(() => {
    host = installChatWindowHost()
    errors = vi.spyOn(console, 'error').mockImplementation(() => {})
  })
  afterEach(endChatWindowTest)
}

// The first argument of each console error the current test logged.
export const loggedTexts = () => errors.mock.calls.map((c: unknown[]) => c[0])

// What the host says when the window manager did something.
export const changed = (host: FakeHost, change: Partial<WindowsChanged>) =>
  host.ipc.pushEvent(WINDOWS_CHANGED_EVENT, {
    front_changed: false,
    front_window: null,
    moved: [],
    gone: [],
    rects: [],
    ...change,
  })

// A started loop with W1 attached and docked, and the host's record cleared.
export async function docked(host: FakeHost) {
  const store = useChatWindowStore()
  store.startAutoAttach()
  host.commands.set('get_active_im_window', ok(W1))
  await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
  expect(store.attachedApp).toEqual(W1)
  host.clear()
  return store
}
