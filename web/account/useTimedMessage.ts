// A message that clears itself: a new text cancels the pending clear and
// shows at once; a non-empty text is cleared `durationMs` later (never for a
// duration of 0: it stays until cleared); an empty text hides it at once.
// The timer ends with the component.
import { onBeforeUnmount, ref } from 'vue'

export const MESSAGE_DURATION_MS = 3000

export function useTimedMessage(durationMs = MESSAGE_DURATION_MS) {
  const text = ref('')
  let timer: ReturnType<typeof setTimeout> | null = null

  function cancel(): void {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }

  function show(message: string): void {
    cancel()
    text.value = message
    if (message && durationMs > 0)
      timer = setTimeout(() => {
        timer = null
        text.value = ''
      }, durationMs)
  }

  onBeforeUnmount(cancel)
  return { text, show, clear: () => show('') }
}
