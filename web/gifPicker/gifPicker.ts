// The GIF picker's state: the trending or searched pages, the search timer,
// the recent list, and what a pick records before it is handed on.
import { computed, ref } from 'vue'
import { GIF_PAGE_SIZE, searchGifs, trendingGifs, type GifItem } from '../api/gifApi'
import { gifFailure, type GifFailure } from '../api/gifFailure'
import type { RecentGif } from '../db/localDatabase'
import { gifFromRecent, loadRecentGifs, recordGifPick, touchRecentGif } from '../db/recentGifs'

export type { RecentGif }

export const SEARCH_DELAY_MS = 500
export const NEXT_PAGE_MARGIN_PX = 100

export function useGifPicker(userId: () => string | null) {
  const tab = ref<'trending' | 'recent'>('trending')
  const search = ref('')
  const gifs = ref<GifItem[]>([])
  const loading = ref(false)
  // Why the last page did not load, as the picker says it; none after a load.
  const failure = ref<GifFailure | null>(null)
  const failed = computed(() => failure.value !== null)
  const recent = ref<RecentGif[]>([])
  const recentLoading = ref(false)
  // The grid's results: the query they answer ('' for trending), how many
  // items were asked for so far and whether the service has more. A next
  // page always extends these, whatever the search field holds meanwhile.
  let shownQuery = ''
  let offset = 0
  let more = true
  // Each request takes the next number; only the latest one's answer is
  // used, so a search typed while a page loads replaces that page.
  let latestRequest = 0
  // Counts first pages placed in the grid; the view scrolls back to the top.
  const firstPages = ref(0)
  let searchTimer: ReturnType<typeof setTimeout> | null = null

  async function loadPage(reset: boolean) {
    if (!reset && (loading.value || !more)) return
    const request = ++latestRequest
    const query = reset ? search.value.trim() : shownQuery
    const from = reset ? 0 : offset
    loading.value = true
    failure.value = null
    try {
      const page = query ? await searchGifs(query, from) : await trendingGifs(from)
      if (request !== latestRequest) return
      gifs.value = reset ? page.items : [...gifs.value, ...page.items]
      shownQuery = query
      offset = from + GIF_PAGE_SIZE
      more = page.totalCount !== null && offset < page.totalCount
      if (reset) firstPages.value++
    } catch (error) {
      if (request !== latestRequest) return
      console.error(query ? 'Error searching GIFs:' : 'Error loading trending GIFs:', error)
      failure.value = gifFailure(error)
    } finally {
      if (request === latestRequest) loading.value = false
    }
  }

  function restart() {
    offset = 0
    more = true
    return loadPage(true)
  }

  async function loadRecent() {
    recentLoading.value = true
    try {
      recent.value = await loadRecentGifs(userId())
    } catch (error) {
      console.error('Failed to load recent GIFs:', error)
      recent.value = []
    } finally {
      recentLoading.value = false
    }
  }

  function open() {
    tab.value = 'trending'
    search.value = ''
    gifs.value = []
    shownQuery = ''
    offset = 0
    more = true
    failure.value = null
    void loadPage(true)
    void loadRecent()
  }

  function onSearchInput() {
    if (searchTimer) clearTimeout(searchTimer)
    searchTimer = setTimeout(() => {
      searchTimer = null
      void restart()
    }, SEARCH_DELAY_MS)
  }

  function clearSearch() {
    if (searchTimer) clearTimeout(searchTimer)
    search.value = ''
    void restart()
  }

  function retry() {
    failure.value = null
    return restart()
  }

  function onScroll(area: HTMLElement) {
    if (tab.value !== 'trending') return
    if (area.scrollTop + area.clientHeight >= area.scrollHeight - NEXT_PAGE_MARGIN_PX) void loadPage(false)
  }

  function showRecent() {
    tab.value = 'recent'
    if (recent.value.length === 0) void loadRecent()
  }

  async function pickTrending(gif: GifItem): Promise<GifItem> {
    try {
      await recordGifPick(userId(), gif)
    } catch (error) {
      console.error('Failed to save recent GIF:', error)
    }
    return gif
  }

  function pickRecent(record: RecentGif): GifItem {
    touchRecentGif(userId(), record).catch((error) => console.error('Failed to update recent GIF usage:', error))
    return gifFromRecent(record)
  }

  function dispose() {
    if (searchTimer) clearTimeout(searchTimer)
  }

  return {
    tab,
    search,
    gifs,
    loading,
    failed,
    failure,
    firstPages,
    recent,
    recentLoading,
    open,
    onSearchInput,
    clearSearch,
    retry,
    onScroll,
    showRecent,
    pickTrending,
    pickRecent,
    dispose,
  }
}
