// A fake host behind the page bridge for the store's unit tests: a global-
// shortcut service that remembers its registrations and can press and
// release them, a main window with its flags, and host commands answered
// from a table (a value, or a refusal). Never imported by the program.
import { installFakeIpc, refusal, type FakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'

export type CommandAnswer = HostAnswer | ((args: Record<string, unknown>) => HostAnswer | Promise<HostAnswer>)

export interface FakeHost {
  ipc: FakeIpc
  // Combination -> event channel of its handler.
  shortcuts: Map<string, string>
  // Combinations whose registration the host refuses (held by another program).
  refused: Set<string>
  window: { visible: boolean; minimized: boolean; alwaysOnTop: boolean }
  commands: Map<string, CommandAnswer>
  press(shortcut: string): void
  release(shortcut: string): void
  // Names of the requests sent so far (optionally only those starting with `prefix`).
  sent(prefix?: string): string[]
  clear(): void
}

export const ok = (value: unknown = null): HostAnswer => ({ ok: true, value })
export const refuse = refusal

export function installFakeHost(): FakeHost {
  const shortcuts = new Map<string, string>()
  const refused = new Set<string>()
  const win = { visible: true, minimized: false, alwaysOnTop: false }
  const commands = new Map<string, CommandAnswer>()

  const windowOps: Record<string, (args: Record<string, unknown>) => HostAnswer> = {
    is_visible: () => ok(win.visible),
    is_minimized: () => ok(win.minimized),
    is_always_on_top: () => ok(win.alwaysOnTop),
    set_always_on_top: (a) => ((win.alwaysOnTop = a.value as boolean), ok()),
    hide: () => ((win.visible = false), ok()),
    show: () => ((win.visible = true), ok()),
    unminimize: () => ((win.minimized = false), ok()),
    minimize: () => ((win.minimized = true), ok()),
    set_focus: () => ok(),
  }

  let nextListenerId = 1
  const ipc = installFakeIpc(async (name, args) => {
    const command = commands.get(name)
    if (command) return typeof command === 'function' ? command(args) : command
    if (name === 'plugin:event|listen') return ok(nextListenerId++)
    if (name === 'plugin:event|unlisten') return ok()
    if (name === 'plugin:global-shortcut|register') {
      const list = args.shortcuts as string[]
      for (const s of list) {
        if (refused.has(s) || shortcuts.has(s)) return refuse(`Failed to register shortcut ${s}`)
      }
      for (const s of list) shortcuts.set(s, args.event as string)
      return ok()
    }
    if (name === 'plugin:global-shortcut|unregister') {
      for (const s of args.shortcuts as string[]) shortcuts.delete(s)
      return ok()
    }
    if (name === 'plugin:global-shortcut|is_registered') return ok(shortcuts.has(args.shortcut as string))
    if (name === 'plugin:event|listen') return ok(1)
    if (name === 'plugin:event|unlisten') return ok()
    if (name.startsWith('plugin:window|')) {
      const op = windowOps[name.slice('plugin:window|'.length)]
      if (op) return op(args)
    }
    return refuse(`Command ${name} not found`)
  })

  const fire = (shortcut: string, state: 'Pressed' | 'Released') => {
    const channel = shortcuts.get(shortcut)
    if (channel) ipc.pushEvent(channel, { shortcut, id: 1, state })
  }

  return {
    ipc,
    shortcuts,
    refused,
    window: win,
    commands,
    press: (s) => fire(s, 'Pressed'),
    release: (s) => fire(s, 'Released'),
    sent: (prefix = '') => ipc.requests.map((r) => r.name).filter((n) => n.startsWith(prefix)),
    clear: () => {
      ipc.requests.length = 0
    },
  }
}
