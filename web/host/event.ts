// Host events: listen (with the function that ends the registration), once,
// emit to every window and emit to one window. Host events reach every
// window; a page's handler sees only the events it listens to.
import { invoke, onHostEvent } from './core'

export interface HostEvent<T> {
  event: string
  id: number
  payload: T
}

export type EventCallback<T> = (event: HostEvent<T>) => void
export type UnlistenFn = () => void

// Registers `handler` for `event`. The handler is installed once the host
// has accepted the registration: an event that arrives before that is not
// delivered. The returned function ends the registration.
export async function listen<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const id = await invoke<number>('plugin:event|listen', { event })
  const off = onHostEvent(event, (payload) => handler({ event, id, payload: payload as T }))
  let active = true
  return () => {
    if (!active) return
    active = false
    off()
    invoke('plugin:event|unlisten', { event, id }).catch(() => {
      // The local handler is gone already; the host keeps no per-page state to clean up.
    })
  }
}

// Like listen, but the registration ends after the first event.
export async function once<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | null = null
  let fired = false
  unlisten = await listen<T>(event, (e) => {
    if (fired) return
    fired = true
    unlisten?.()
    handler(e)
  })
  return unlisten
}

// Sends `event` with `payload` to every window, this one included.
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>('plugin:event|emit', { event, payload: payload ?? null })
}

// Sends `event` with `payload` to the window labelled `target` only.
export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return invoke<void>('plugin:event|emit_to', { target, event, payload: payload ?? null })
}
