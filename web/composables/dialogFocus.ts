// Where the focus goes in a dialog. A dialog that opens, shows again or
// changes its step gives it to its first field (else its first button), so
// that typing goes into the dialog at once. A button disabled while its
// request runs drops the focus onto the page behind: when the request ends
// with the focus still there, it goes back to where it was.
import { nextTick } from 'vue'

const FIELDS = 'input:not([type=hidden]):not([disabled]), select:not([disabled]), textarea:not([disabled])'

export async function focusFirstField(container: HTMLElement | null | undefined): Promise<void> {
  // The step's fields are drawn at the next render.
  await nextTick()
  const target =
    container?.querySelector<HTMLElement>(FIELDS) ?? container?.querySelector<HTMLElement>('button:not([disabled])')
  target?.focus()
}

const focusLost = () => !document.activeElement || document.activeElement === document.body

export async function keepingFocus<T>(run: () => Promise<T>): Promise<T> {
  const before = document.activeElement instanceof HTMLElement ? document.activeElement : null
  try {
    return await run()
  } finally {
    // The button is enabled again at the next render.
    await nextTick()
    if (focusLost() && before && before !== document.body && before.isConnected) before.focus()
  }
}
