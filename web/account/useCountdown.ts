// Whole seconds until a new verification code may be asked for, counted
// down once a second; the interval stops itself at 0 and ends with the
// component.
import { onBeforeUnmount, ref } from 'vue'

export const CODE_COUNTDOWN_SECONDS = 60

export function useCountdown(seconds = CODE_COUNTDOWN_SECONDS) {
  const left = ref(0)
  let interval: ReturnType<typeof setInterval> | null = null

  function stop(): void {
    if (interval !== null) clearInterval(interval)
    interval = null
    left.value = 0
  }

  function start(): void {
    stop()
    left.value = seconds
    interval = setInterval(() => {
      left.value -= 1
      if (left.value <= 0) stop()
    }, 1000)
  }

  onBeforeUnmount(stop)
  return { left, start, stop }
}
