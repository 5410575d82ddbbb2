// The phrase page's selected category, kept in local storage under
// `selected_category` (an id, or "null" for the default category). It is
// restored once the store's start-up has loaded the categories, or at once
// when the page mounts later than that.
import { onMounted, ref, watch } from 'vue'
import type { Category } from '../api/types'
import { useLibraryStore } from '../stores/library'
import { useStartupStore } from '../stores/startup'
import { readStoredText, storeText } from '../preferences/storedValues'

export const SELECTED_CATEGORY_KEY = 'selected_category'

// An id restores only when that category is among `categories`; anything
// else selects the default category (null).
export function restoredCategoryId(stored: string | null, categories: Category[]): string | null {
  if (stored === null || stored === 'null') return null
  return categories.some((category) => category.id === stored) ? stored : null
}

export function useSavedCategory() {
  const library = useLibraryStore()
  const startup = useStartupStore()
  const selectedCategoryId = ref<string | null>(null)

  function restore(): void {
    selectedCategoryId.value = restoredCategoryId(readStoredText(SELECTED_CATEGORY_KEY), library.categories)
  }

  function selectCategory(id: string | null): void {
    selectedCategoryId.value = id
    storeText(SELECTED_CATEGORY_KEY, id ?? 'null')
  }

  onMounted(() => {
    if (startup.listsLoaded) {
      restore()
      return
    }
    const stop = watch(
      () => startup.listsLoaded,
      (loaded) => {
        if (!loaded) return
        stop()
        restore()
      },
    )
  })

  return { selectedCategoryId, selectCategory }
}
