// The right-click rule of the main window: text fields keep the web view's
// menu and elements marked `data-has-context-menu` open their own; everywhere
// else the default menu is suppressed.
const KEEPS_MENU = 'input, textarea, select, [contenteditable="true"], [data-has-context-menu]'

export function keepsContextMenu(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false
  if (target instanceof HTMLElement && target.isContentEditable) return true
  return target.closest(KEEPS_MENU) !== null
}

export function suppressDefaultContextMenu(event: Event): void {
  if (!keepsContextMenu(event.target)) event.preventDefault()
}
