// Large libraries are drawn as far as the user can scroll soon: the first
// frame holds the visible rows and about a screenful more, and further rows
// are added a step per frame while the end of the drawn list is less than a
// screen below the visible part. A new view (another category, new search
// results) starts again from the first rows, so it paints at once and a
// keystroke leaves no rows to be drawn after it.
import { onBeforeUnmount, onMounted, ref, watch, type Ref, type WatchSource } from 'vue'

export const FIRST_FRAME_ROWS = 40
export const ROWS_PER_STEP = 40
const SCREENS_AHEAD = 1

/** The performance mark set when a phrase page is created; the page benchmark reads it. */
export const PHRASE_PAGE_MARK = 'velbrook:phrase-page-created'

export function useRenderBudget(totalRows: () => number, newView: WatchSource, scroller: Ref<HTMLElement | null>) {
  const budget = ref(FIRST_FRAME_ROWS)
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
    budget.value += ROWS_PER_STEP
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
    budget.value = FIRST_FRAME_ROWS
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
