// The phrase page's search: every change of the text starts one, and the
// answer to the latest text is shown. `results` is null while browsing; it
// changes only when an answer arrives, so the list goes from one answer
// straight to the next instead of emptying while a search runs (and no
// empty-list text flashes up).
import { computed, ref, shallowRef, watch } from 'vue'
import type { Phrase } from '../api/types'
import { useLibraryStore } from '../stores/library'

export function usePhraseSearch() {
  const library = useLibraryStore()
  const text = ref('')
  // Replaced as a whole by each answer; the records themselves are only read.
  const results = shallowRef<Phrase[] | null>(null)
  const searching = computed(() => results.value !== null)
  let latestSearch = 0

  watch(text, async (typed) => {
    const search = ++latestSearch
    const query = typed.trim()
    if (!query) {
      results.value = typed ? [] : null
      return
    }
    let answer: Phrase[]
    try {
      answer = await library.searchPhrases(query)
    } catch (error) {
      console.error('Search failed:', error)
      answer = []
    }
    if (search === latestSearch) results.value = answer
  })

  return { text, results, searching }
}
