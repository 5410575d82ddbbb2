// The GIF picker's state: the trending or searched pages, the search timer,
// the recent list, and what a pick records before it is handed on.
import { ref } from 'vue'
import { GIF_PAGE_SIZE, searchGifs, trendingGifs, type GifItem } from '../../api/gifApi'
import type { RecentGif } from '../../db/localDatabase'
import { gifFromRecent, loadRecentGifs, recordGifPick, touchRecentGif } from '../../db/recentGifs'

export const SEARCH_DELAY_MS = 500
export const NEXT_PAGE_MARGIN_PX = 100

export function useGifPicker(userId: () => string | null) {
  const tab = ref<'trending' | 'recent'>('trending')
  const search = ref('')
  const gifs = ref<GifItem[]>([])
  const loading = ref(false)
  const failed = ref(false)
  const recent = ref<RecentGif[]>([])
  const recentLoading = ref(false)
  let offset = 0
  let more = true
  let searchTimer: ReturnType<typeof setTimeout> | null = null

  async function loadPage(reset: boolean) {
    if (loading.value || (!more && !reset)) return
    loading.value = true
    failed.value = false
    const query = search.value.trim()
    const from = reset ? 0 : offset
    try {
      const page = query ? await searchGifs(query, from) : await trendingGifs(from)
      gifs.value = reset ? page.items : [...gifs.value, ...page.items]
      offset = from + GIF_PAGE_SIZE
      more = page.totalCount !== null && offset < page.totalCount
    } catch (error) {
      console.error(query ? 'Error searching GIFs:' : 'Error loading trending GIFs:', error)
      failed.value = true
    } finally {
      loading.value = false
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
    offset = 0
    more = true
    failed.value = false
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
    failed.value = false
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

  return { tab, search, gifs, loading, failed, recent, recentLoading, open, onSearchInput, clearSearch, retry, onScroll, showRecent, pickTrending, pickRecent, dispose }
}
