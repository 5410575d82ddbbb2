// The hooks that the shell puts on the page's global object when it mounts:
// the phrase hotkeys and the update flows reach the shell through them.
// Callers test that a hook exists; callWindowHook does that for them.

export type UpdateStatus = 'downloading' | 'installing' | 'completed'

export interface WindowHooks {
  sendPhraseText: (text: string) => Promise<void>
  // Resolves once the dialog has been drawn.
  showUpdateProgress: (version: string, releaseNotes: string) => void | Promise<void>
  updateDownloadProgress: (downloaded: number, total: number) => void
  // Resolves once the new status has been drawn (the installer may end the program right after).
  setUpdateStatus: (status: UpdateStatus | string) => void | Promise<void>
  hideUpdateProgress: () => void
}

export type WindowHookName = keyof WindowHooks

declare global {
  interface Window extends Partial<WindowHooks> {}
}

// Runs the hook when it is installed; answers whether it was.
export async function callWindowHook<K extends WindowHookName>(
  name: K,
  ...args: Parameters<WindowHooks[K]>
): Promise<boolean> {
  const hook = window[name] as ((...a: Parameters<WindowHooks[K]>) => unknown) | undefined
  if (typeof hook !== 'function') return false
  await hook(...args)
  return true
}

export function installWindowHooks(hooks: WindowHooks): void {
  Object.assign(window, hooks)
}

export function removeWindowHooks(): void {
  for (const name of [
    'sendPhraseText',
    'showUpdateProgress',
    'updateDownloadProgress',
    'setUpdateStatus',
    'hideUpdateProgress',
  ] as const) {
    delete window[name]
  }
}
