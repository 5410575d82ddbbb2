// One pending timer of a kind: starting it again first cancels the pending
// one, so only the last of quick repeats fires.
import { onBeforeUnmount } from 'vue'

export function useTimerSlot({ cancelOnUnmount = true } = {}) {
  let handle: ReturnType<typeof setTimeout> | null = null

  function cancel() {
    if (handle !== null) clearTimeout(handle)
    handle = null
  }

  function start(delayMs: number, run: () => void) {
    cancel()
    handle = setTimeout(() => {
      handle = null
      run()
    }, delayMs)
  }

  if (cancelOnUnmount) onBeforeUnmount(cancel)
  return { start, cancel }
}
