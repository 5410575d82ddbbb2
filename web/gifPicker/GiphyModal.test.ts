import 'fake-indexeddb/auto'
import { IDBFactory } from 'fake-indexeddb'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { getLocalDatabase, LocalDatabase, STORES } from '../db/localDatabase'
import { scriptedStore, withTexts, type ScriptedStore } from '../stores/scriptedStore.testkit'
import GiphyModal from './GiphyModal.vue'
import { FetchError } from '@giphy/js-fetch-api'

const scripted = vi.hoisted(() => ({ store: null as unknown, trending: vi.fn(), search: vi.fn() }))
vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))
vi.mock('../api/gifApi', () => ({ GIF_PAGE_SIZE: 20, trendingGifs: scripted.trending, searchGifs: scripted.search }))

let store: ScriptedStore
let wrapper: VueWrapper

const UNREACHABLE = 'Cannot reach the GIF service. Check your connection and try again.'
const KEY_REFUSED = 'The GIF service did not accept this app. Please try again later.'
const gif = (id: string, title = `T${id}`) => ({
  id,
  title,
  images: { original: { url: `http://x/${id}.gif` }, fixed_width_small: { url: `http://x/${id}s.gif` } },
})
const page = (ids: string[], totalCount: number | null) => ({ items: ids.map((id) => gif(id)), totalCount })
const ids = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => `${prefix}${i}`)
const has = (id: string) => wrapper.find(`[data-testid=${id}]`).exists()
const tiles = () => wrapper.findAll('[data-testid=gif-tile]')

async function open() {
  wrapper = mount(GiphyModal, { props: { isVisible: false }, ...withTexts() })
  await wrapper.setProps({ isVisible: true })
  await flushPromises()
}

async function scrollToEnd() {
  const area = wrapper.get('[data-testid=giphy-area]').element as HTMLElement
  Object.defineProperties(area, {
    scrollHeight: { value: 1000, configurable: true },
    clientHeight: { value: 400, configurable: true },
  })
  area.scrollTop = 550
  await wrapper.get('[data-testid=giphy-area]').trigger('scroll')
  await flushPromises()
}

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  for (const fn of [scripted.trending, scripted.search]) fn.mockReset()
  store = scriptedStore({ isLoggedIn: true, user: { id: 'u1' } as never })
  scripted.store = store
})
afterEach(() => {
  wrapper?.unmount()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('trending pages', () => {
  it.each([
    ['45 in total', 45, [0, 20, 40]],
    ['no total given', null, [0]],
    ['exactly one page', 20, [0]],
  ])('%s: offsets asked for', async (_, total, offsets) => {
    scripted.trending.mockImplementation(async (offset: number) =>
      page(ids(`g${offset}-`, offset + 20 > (total ?? 20) ? (total ?? 20) - offset : 20), total),
    )
    await open()
    for (let i = 0; i < 4; i++) await scrollToEnd()
    expect(scripted.trending.mock.calls.map(([offset]) => offset)).toEqual(offsets)
  })

  it('shows the failure view, and Retry loads the first page again', async () => {
    scripted.trending.mockRejectedValueOnce(new Error('Malformed GIF answer')).mockResolvedValueOnce(page(['a'], 1))
    await open()
    expect(has('giphy-failed')).toBe(true)
    expect(console.error).toHaveBeenCalledWith('Error loading trending GIFs:', expect.any(Error))
    await wrapper.get('[data-testid=giphy-retry]').trigger('click')
    await flushPromises()
    expect([has('giphy-failed'), tiles().length, scripted.trending.mock.calls.at(-1)]).toEqual([false, 1, [0]])
  })

  it.each([
    ['no answer at all', new FetchError('Failed to fetch', 'http://gif/x'), UNREACHABLE],
    ['a refused key (401)', new FetchError('GIPHY API Error: Unauthorized', 'http://gif/x', 401), KEY_REFUSED],
    ['a refused key (403)', new FetchError('GIPHY API Error: Forbidden', 'http://gif/x', 403), KEY_REFUSED],
    [
      'another status',
      new FetchError('GIPHY API Error: busy', 'http://gif/x', 503),
      'The GIF service is not working right now. Please try again later.',
    ],
    ['an answer that is no service answer', new FetchError('synthetic response', 'http://gif/x'), 'Loading failed'],
    ['a malformed page', new Error('Malformed GIF answer'), 'Loading failed'],
  ])('%s: the picker says why, with Retry', async (_, failure, text) => {
    scripted.trending.mockRejectedValueOnce(failure).mockResolvedValueOnce(page(['a'], 1))
    await open()
    expect(wrapper.get('[data-testid=giphy-failure-text]').text()).toBe(text)
    await wrapper.get('[data-testid=giphy-retry]').trigger('click')
    await flushPromises()
    expect([has('giphy-failed'), tiles().length]).toEqual([false, 1])
  })

  it('debounces the search; a search typed while a page loads replaces it, and the late answer is dropped', async () => {
    vi.useFakeTimers()
    let finish!: (value: unknown) => void
    scripted.trending.mockImplementationOnce(() => new Promise((resolve) => (finish = resolve)))
    scripted.search.mockResolvedValue(page(['c0', 'c1'], 2))
    await open()
    await wrapper.get('[data-testid=giphy-search]').setValue('ca')
    await wrapper.get('[data-testid=giphy-search]').setValue('cats ')
    vi.advanceTimersByTime(499)
    expect(scripted.search).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(scripted.search.mock.calls).toEqual([['cats', 0]])
    finish(page(['t0'], 1))
    await flushPromises()
    expect([tiles().map((tile) => tile.attributes('title')), has('giphy-more')]).toEqual([['Tc0', 'Tc1'], false])
    scripted.search.mockResolvedValue(page([], 0))
    await wrapper.get('[data-testid=giphy-search]').setValue('zz')
    vi.advanceTimersByTime(500)
    await flushPromises()
    expect(has('giphy-empty')).toBe(true)
  })

  // Each page request extends the results on screen: their query and offset,
  // never the search field's text before its search has run.
  it.each([
    ['scrolled before the new search runs', false, [[0], [20]], [['cats', 0]]],
    [
      'scrolled after the new search ran',
      true,
      [[0]],
      [
        ['cats', 0],
        ['cats', 20],
      ],
    ],
  ])('%s: the requests sent', async (_, searchFirst, trendingCalls, searchCalls) => {
    vi.useFakeTimers()
    scripted.trending.mockImplementation(async (offset: number) => page(ids(`t${offset}-`, 20), 100))
    scripted.search.mockImplementation(async (query: string, offset: number) =>
      page(ids(`${query}${offset}-`, 20), 100),
    )
    await open()
    await wrapper.get('[data-testid=giphy-search]').setValue('cats')
    if (searchFirst) {
      vi.advanceTimersByTime(500)
      await flushPromises()
    }
    await scrollToEnd()
    vi.advanceTimersByTime(500)
    await flushPromises()
    expect([scripted.trending.mock.calls, scripted.search.mock.calls]).toEqual([trendingCalls, searchCalls])
    expect(tiles()[0].attributes('title')).toBe('Tcats0-0')
  })

  it('a new first page scrolls the grid back to the top', async () => {
    vi.useFakeTimers()
    scripted.trending.mockImplementation(async (offset: number) => page(ids(`t${offset}-`, 20), 100))
    scripted.search.mockResolvedValue(page(ids('c', 20), 100))
    await open()
    await scrollToEnd()
    const area = wrapper.get('[data-testid=giphy-area]').element as HTMLElement
    expect(area.scrollTop).toBe(550)
    await wrapper.get('[data-testid=giphy-search]').setValue('cats')
    vi.advanceTimersByTime(500)
    await flushPromises()
    expect(area.scrollTop).toBe(0)
  })
})

describe('recent GIFs and picks', () => {
  it.each([
    ['signed in', true],
    ['guest', false],
  ])('%s: one record per GIF, newest first, unreadable records skipped', async (_, signedIn) => {
    store.isLoggedIn = signedIn
    const userId = signedIn ? 'u1' : null
    const db = await getLocalDatabase(userId)
    await db.put(STORES.RECENT_GIFS, { id: 'broken', user_id: userId })
    scripted.trending.mockResolvedValue(page(['a', 'b'], 2))
    await open()
    const clock = vi.spyOn(Date.prototype, 'toISOString')
    const pickAt = async (index: number, time: string, count: number) => {
      clock.mockReturnValue(time)
      await tiles()[index].trigger('click')
      await vi.waitFor(() => expect(wrapper.emitted('select')).toHaveLength(count))
    }
    await pickAt(0, '2026-01-01T10:00:00.000Z', 1)
    await pickAt(1, '2026-01-01T10:01:00.000Z', 2)
    // The second pick of "a" is the newest use: it moves to the top.
    await pickAt(0, '2026-01-01T10:02:00.000Z', 3)
    await vi.waitFor(() =>
      expect(wrapper.emitted('select')?.map(([g]) => (g as { id: string }).id)).toEqual(['a', 'b', 'a']),
    )
    await wrapper.setProps({ isVisible: false })
    await wrapper.setProps({ isVisible: true })
    await flushPromises()
    await wrapper.get('[data-testid=giphy-tab-recent]').trigger('click')
    await vi.waitFor(() => expect(has('giphy-recent')).toBe(true))
    expect(tiles().map((tile) => tile.attributes('title'))).toEqual(['Ta', 'Tb'])
    await tiles()[1].trigger('click')
    await flushPromises()
    expect(wrapper.emitted('select')).toHaveLength(4)
    expect((wrapper.emitted('select')?.at(-1)?.[0] as { images: unknown }).images).toEqual(gif('b').images)
    const stored = (await getLocalDatabase(userId).then((d) => d.getAll<{ gif_id?: string }>(STORES.RECENT_GIFS))).map(
      (r) => r.gif_id,
    )
    expect(stored.filter((id) => id === 'a')).toHaveLength(1)
  })

  it('a pick is still handed on when recording fails', async () => {
    scripted.trending.mockResolvedValue(page(['a'], 1))
    await open()
    vi.spyOn(LocalDatabase.prototype, 'put').mockRejectedValue(new Error('blocked'))
    await tiles()[0].trigger('click')
    await vi.waitFor(() => expect(wrapper.emitted('select')).toHaveLength(1))
    expect(console.error).toHaveBeenCalledWith('Failed to save recent GIF:', expect.anything())
  })
})
