// The one message area at the foot of the main window: toasts and the copied
// pill share it, the newest on top. Each message takes its place in the
// stack's order when it is shown.
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

let lastOrder = 0

/** A flex order above every message shown before. */
export function nextStackOrder(): number {
  return --lastOrder
}

export const MESSAGE_STACK_ID = 'message-stack'
/** A sign-in prompt holds a button to press: it stays longer than a message's 3 s. */
export const SIGN_IN_PROMPT_MS = 6000
const EDGE_GAP_PX = 12
const BUTTONS_GAP_PX = 8

/**
 * The stack's distance from the window's bottom edge: its foot, or above the
 * button rows of an open dialog that a stack `stackHeight` px tall would reach
 * there, so that a message never hides them and leaves the rest of the dialog
 * free where it can.
 */
export function stackBottom(buttonRows: Iterable<Element>, windowHeight: number, stackHeight = 0): number {
  const footTop = windowHeight - EDGE_GAP_PX - stackHeight
  let bottom = EDGE_GAP_PX
  for (const row of buttonRows) {
    const box = row.getBoundingClientRect()
    if (box.bottom + BUTTONS_GAP_PX > footTop) bottom = Math.max(bottom, windowHeight - box.top + BUTTONS_GAP_PX)
  }
  return bottom
}

const BUTTON_ROWS = '[data-dialog-buttons]'

/**
 * Keeps the stack above the open dialogs' buttons while it shows a message:
 * placed again whenever the page changes (a dialog opens or closes, a message
 * comes) and when the window is resized. Returns the function that stops it.
 */
export function keepStackPlaced(stack: HTMLElement, place: (bottomPx: number) => void): () => void {
  const update = () => {
    // An empty stack covers nothing; the layout is read only while it shows something.
    if (stack.childElementCount > 0)
      place(
        stackBottom(document.querySelectorAll(BUTTON_ROWS), window.innerHeight, stack.getBoundingClientRect().height),
      )
  }
  const observer = new MutationObserver(update)
  observer.observe(document.body, { childList: true, subtree: true })
  window.addEventListener('resize', update)
  update()
  return () => {
    observer.disconnect()
    window.removeEventListener('resize', update)
  }
}

/**
 * Whether the window's message stack shows a message, followed while the
 * calling component is mounted (false where the window has no stack).
 */
export function useStackShowing(): Ref<boolean> {
  const showing = ref(false)
  let observer: MutationObserver | null = null
  onMounted(() => {
    const stack = document.getElementById(MESSAGE_STACK_ID)
    if (!stack) return
    const update = () => (showing.value = stack.childElementCount > 0)
    observer = new MutationObserver(update)
    observer.observe(stack, { childList: true })
    update()
  })
  onBeforeUnmount(() => observer?.disconnect())
  return showing
}
