// The host's global shortcuts: system-wide key combinations such as
// "Ctrl+Shift+S". The handler is called when the combination is pressed and
// again when it is released. Failures reject with the host's refusal
// (a combination held by another program, a text the host cannot read).
import { invoke, onHostEvent } from './core'

export interface ShortcutEvent {
  shortcut: string
  id: number
  state: 'Pressed' | 'Released'
}

export type ShortcutHandler = (event: ShortcutEvent) => void

interface Registration {
  shortcuts: Set<string>
  stop: () => void
}

const registrations = new Map<string, Registration>()
let nextChannel = 1

const asList = (shortcuts: string | string[]) => (Array.isArray(shortcuts) ? shortcuts : [shortcuts])

export async function register(shortcuts: string | string[], handler: ShortcutHandler): Promise<void> {
  const list = asList(shortcuts)
  const channel = `global-shortcut://${Date.now()}-${nextChannel++}`
  const stop = onHostEvent(channel, (payload) => handler(payload as ShortcutEvent))
  try {
    await invoke<null>('plugin:global-shortcut|register', { shortcuts: list, event: channel })
  } catch (error) {
    stop()
    throw error
  }
  registrations.set(channel, { shortcuts: new Set(list), stop })
}

export async function unregister(shortcuts: string | string[]): Promise<void> {
  const list = asList(shortcuts)
  await invoke<null>('plugin:global-shortcut|unregister', { shortcuts: list })
  for (const [channel, registration] of registrations) {
    for (const s of list) registration.shortcuts.delete(s)
    if (registration.shortcuts.size === 0) {
      registration.stop()
      registrations.delete(channel)
    }
  }
}

// Whether this program holds the combination.
export function isRegistered(shortcut: string): Promise<boolean> {
  return invoke<boolean>('plugin:global-shortcut|is_registered', { shortcut })
}
