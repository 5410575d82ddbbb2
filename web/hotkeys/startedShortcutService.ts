// The global hotkey service, fetched from the asset table when it is first
// called (the first screen draws without it) and started once, its saved
// show/hide hotkey registered, before anyone uses it; every caller waits for
// that one start.
import type { GlobalShortcutService } from './globalShortcutService'

let shortcutService: Promise<GlobalShortcutService> | null = null

export function startedShortcutService(): Promise<GlobalShortcutService> {
  shortcutService ??= import('./globalShortcutService').then(async ({ globalShortcutService }) => {
    await globalShortcutService.init()
    return globalShortcutService
  })
  return shortcutService
}
