// The one message area at the foot of the main window: toasts and the copied
// pill share it, the newest on top. Each message takes its place in the
// stack's order when it is shown.
let lastOrder = 0

/** A flex order above every message shown before. */
export function nextStackOrder(): number {
  return --lastOrder
}

export const MESSAGE_STACK_ID = 'message-stack'
const EDGE_GAP_PX = 12
const BUTTONS_GAP_PX = 8

/**
 * The stack's distance from the window's bottom edge: its foot, or above the
 * button rows of an open dialog, so that a message never hides them.
 */
export function stackBottom(buttonRows: Iterable<Element>, windowHeight: number): number {
  let bottom = EDGE_GAP_PX
  for (const row of buttonRows) bottom = Math.max(bottom, windowHeight - row.getBoundingClientRect().top + BUTTONS_GAP_PX)
  return bottom
}
