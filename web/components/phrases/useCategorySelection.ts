// The selected category of the bar (null: the default category), kept in
// local storage. The saved choice is restored once the store's start-up
// loads are done, or at once when they already are.
import { ref, watch } from 'vue'
import type { Category } from '../../api/types'

export const SELECTED_CATEGORY_KEY = 'selected_category'

export function useCategorySelection(categories: () => readonly Category[], loaded: () => boolean) {
  const selectedId = ref<string | null>(null)

  function restore() {
    const saved = localStorage.getItem(SELECTED_CATEGORY_KEY)
    selectedId.value = saved && saved !== 'null' && categories().some((c) => c.id === saved) ? saved : null
  }

  function select(id: string | null) {
    selectedId.value = id
    localStorage.setItem(SELECTED_CATEGORY_KEY, id ?? 'null')
  }

  if (loaded()) restore()
  else {
    const stop = watch(loaded, (done) => {
      if (!done) return
      stop()
      restore()
    })
  }

  return { selectedId, select }
}
