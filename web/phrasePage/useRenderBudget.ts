// Large libraries are drawn as far as the user can scroll soon: the first
// frame holds the rows that fill the list's visible part, and a screenful
// more is added per frame, after that frame is painted, while the end of the
// drawn list is less than a screen below the visible part. A new view
// (another category, new search results) starts again from the first rows,
// so a keystroke's frame draws no more than the user sees.
import { onBeforeUnmount, onMounted, ref, watch, type Ref, type WatchSource } from 'vue'

const SCREENS_AHEAD = 1
// No phrase row or group header is lower than this.
const MIN_ROW_HEIGHT_PX = 32

// Rows enough to fill the list's visible part; before the list is laid out
// the window's height stands in for it.
function screenfulOfRows(scroller: HTMLElement | null): number {
  const height = scroller?.clientHeight || window.innerHeight
  return Math.ceil(height / MIN_ROW_HEIGHT_PX)
}

/** The performance mark set when a phrase page is created; the page benchmark reads it. */
export const PHRASE_PAGE_MARK = 'velbrook:phrase-page-created'

export function useRenderBudget(totalRows: () => number, newView: WatchSource, scroller: Ref<HTMLElement | null>) {
  const budget = ref(screenfulOfRows(scroller.value))
  let frame: number | null = null
  let task: ReturnType<typeof setTimeout> | null = null

  function endIsNear(): boolean {
    const element = scroller.value
    if (!element) return false
    return element.scrollHeight - element.scrollTop - element.clientHeight < SCREENS_AHEAD * element.clientHeight
  }

  function grow() {
    task = null
    if (budget.value >= totalRows() || !endIsNear()) return
    budget.value += screenfulOfRows(scroller.value)
    schedule()
  }

  // Each step runs in a task after a frame, so the rows drawn so far are painted first.
  function schedule() {
    if (frame !== null || task !== null || budget.value >= totalRows()) return
    frame = requestAnimationFrame(() => {
      frame = null
      task = setTimeout(grow)
    })
  }

  watch(newView, () => {
    budget.value = screenfulOfRows(scroller.value)
    schedule()
  })
  watch(totalRows, schedule)
  onMounted(() => {
    scroller.value?.addEventListener('scroll', schedule, { passive: true })
    schedule()
  })
  onBeforeUnmount(() => {
    scroller.value?.removeEventListener('scroll', schedule)
    if (frame !== null) cancelAnimationFrame(frame)
    if (task !== null) clearTimeout(task)
  })

  return budget
}
