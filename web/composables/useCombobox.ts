// The shared part of the dialogs' comboboxes: a text field over a drop-down
// list with a highlighted entry, moved by the arrow keys, chosen with Enter,
// closed by Escape and some time after the field lost the focus (so that a
// click on an entry still lands).
import { onBeforeUnmount, ref } from 'vue'

export const BLUR_CLOSE_DELAY_MS = 150
// The highlight when no entry of the list is highlighted.
export const NO_ENTRY = -1

export interface ComboboxOptions {
  /** How many entries the list shows now. */
  count: () => number
  /** Enter on the highlighted entry (NO_ENTRY only when `defaultEntry` is set). */
  choose: (index: number) => void
  /**
   * The list has a leading default entry, highlighted as NO_ENTRY: the keys
   * cycle through it, Enter chooses it, and ArrowDown or Enter opens the
   * closed list (then `opened` runs).
   */
  defaultEntry?: { opened: () => void }
  /** Runs after the blur delay closed the list. */
  afterBlur?: () => void
}

export function useCombobox(options: ComboboxOptions) {
  const open = ref(false)
  const highlight = ref(NO_ENTRY)
  let blurTimer: ReturnType<typeof setTimeout> | null = null

  function close() {
    open.value = false
    highlight.value = NO_ENTRY
  }

  // The arrow keys stop at the list's ends.
  function step(key: string): boolean {
    const last = options.count() - 1
    if (key === 'ArrowDown') highlight.value = Math.min(highlight.value + 1, last)
    else if (key === 'ArrowUp') highlight.value = Math.max(highlight.value - 1, NO_ENTRY)
    else if (key === 'Enter') {
      if (highlight.value >= 0) options.choose(highlight.value)
    } else return false
    return true
  }

  // The arrow keys run round the list and its default entry.
  function cycle(key: string): boolean {
    const count = options.count() + 1
    const wrap = (h: number) => (h === count - 1 ? NO_ENTRY : h)
    if (key === 'ArrowDown') highlight.value = wrap((highlight.value + 1) % count)
    else if (key === 'ArrowUp')
      highlight.value = highlight.value === NO_ENTRY ? count - 2 : wrap((highlight.value - 1 + count) % count)
    else if (key === 'Enter') options.choose(highlight.value)
    else return false
    return true
  }

  function onKeydown(event: KeyboardEvent) {
    const withDefault = options.defaultEntry
    if (withDefault && !open.value) {
      if (event.key === 'ArrowDown' || event.key === 'Enter') {
        event.preventDefault()
        open.value = true
        withDefault.opened()
      }
      return
    }
    if (!withDefault && !(open.value && options.count() > 0)) return
    if (event.key === 'Escape') close()
    else if (!(withDefault ? cycle(event.key) : step(event.key))) return
    event.preventDefault()
  }

  function onBlur() {
    if (blurTimer) clearTimeout(blurTimer)
    blurTimer = setTimeout(() => {
      blurTimer = null
      open.value = false
      options.afterBlur?.()
    }, BLUR_CLOSE_DELAY_MS)
  }

  onBeforeUnmount(() => {
    if (blurTimer) clearTimeout(blurTimer)
  })

  return { open, highlight, close, onKeydown, onBlur, onFocus: () => (open.value = true) }
}
