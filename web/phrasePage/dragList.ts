// The drag library's list, which sort mode draws its lists with. It is
// fetched right after the page has loaded, so that sort mode
// finds it at hand; sort mode turned on before that waits for it with the
// lists still drawn as they were.
import { shallowRef, type Component } from 'vue'
import { partLoaders } from '../shell/lazyParts'

/** The list component once fetched, else null. */
export const dragList = shallowRef<Component | null>(null)
let fetching: Promise<void> | null = null

export function fetchDragList(): Promise<void> {
  fetching ??= partLoaders.dragList().then(
    (component) => {
      dragList.value = component
    },
    (error: unknown) => {
      fetching = null
      throw error
    },
  )
  return fetching
}
