// Escape closes the page's small window, as it closes any popup.
import { onBeforeUnmount, onMounted } from 'vue'

export function useEscapeToClose(close: () => void): void {
  const onKeydown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') close()
  }
  onMounted(() => window.addEventListener('keydown', onKeydown))
  onBeforeUnmount(() => window.removeEventListener('keydown', onKeydown))
}
