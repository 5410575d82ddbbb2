import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { VueDraggable } from 'vue-draggable-plus'
import { category, group, phrase, scriptedStore, type ScriptedStore } from '../stores/scriptedStore.testkit'
import { mountBrowser, type Browser } from './browser.testkit'

const scripted = vi.hoisted(() => ({ store: null as unknown }))
vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))
vi.mock('../stores/library', () => ({ useLibraryStore: () => scripted.store }))
vi.mock('../stores/chatWindow', async (original) => ({
  ...(await original<object>()),
  useChatWindowStore: () => scripted.store,
}))
vi.mock('../stores/delivery', async (original) => ({
  ...(await original<object>()),
  useDeliveryStore: () => scripted.store,
}))
vi.mock('../stores/app', () => ({ useAppStore: () => scripted.store }))
// The host's reading of an image chip for its preview.
const readImage = vi.hoisted(() => vi.fn<(path: string) => Promise<string>>())
vi.mock('./imagePreview', () => ({ imageDataUrl: readImage }))
vi.mock('../stores/startup', () => ({ useStartupStore: () => scripted.store }))
vi.mock('../stores/signIn', () => ({ useSignInStore: () => scripted.store }))

let store: ScriptedStore
let browser: Browser

// The drag lists are switched on only in sort mode, as the user can drag only there.
const lists = () => browser.wrapper.findAllComponents(VueDraggable)
const enterSortMode = () => browser.wrapper.get('[data-testid=toggle-sort]').trigger('click')
// A drop as the drag list reports it: the model update with the new order, then the end event.
async function drop(listIndex: number, from: number, to: number) {
  const list = lists()[listIndex]
  const items = [...(list.props('modelValue') as unknown[])]
  const [moved] = items.splice(from, 1)
  items.splice(to, 0, moved)
  if (from !== to) list.vm.$emit('update:modelValue', items)
  list.vm.$emit('end', { oldIndex: from, newIndex: to })
  await flushPromises()
}
const pairs = (...ids: string[]) => ids.map((id, i) => ({ id, sort_order: i + 1 }))
// The drag lists in page order: owned category chips (while the bar is open), the groups, one per group.
const PHRASES_OF_FIRST_GROUP = 1

beforeEach(() => {
  readImage.mockReset()
  localStorage.clear()
  store = scriptedStore({
    isLoggedIn: true,
    categories: [
      category('c1', { name: 'A', sort_order: 1 }),
      category('c2', { name: 'B', sort_order: 2 }),
      category('s1', { source: 'shared', role: 'manager' }),
    ],
    groups: [
      group('g1', { category_id: null, sort_order: 1 }),
      group('g2', { category_id: null, sort_order: 2 }),
      group('g3', { category_id: null, sort_order: 3 }),
      group('gs', { category_id: 's1', sort_order: 1 }),
    ],
    phrases: ['a', 'b', 'c', 'd', 'e'].map((id, i) =>
      phrase(id, { group_id: 'g1', text: `${id} text`, sort_order: i + 1 }),
    ),
  })
  scripted.store = store
})
afterEach(() => {
  browser?.unmount()
  vi.useRealTimers()
})

describe('sort mode', () => {
  it('shows handles only in sort mode and never for groups of shared categories', async () => {
    browser = await mountBrowser(store)
    expect(browser.wrapper.find('.drag-handle').exists()).toBe(false)
    expect(lists()).toHaveLength(PHRASES_OF_FIRST_GROUP + 3)
    expect(lists().map((list) => list.props('disabled'))).toEqual(lists().map(() => true))
    await enterSortMode()
    expect(lists().map((list) => list.props('disabled'))).toEqual(lists().map(() => false))
    expect(browser.wrapper.get('[data-testid=toggle-sort]').text()).toBe('Exit Sort Mode')
    expect(browser.wrapper.findAll('.group-drag-handle')).toHaveLength(3)
    expect(browser.section('g1').findAll('.drag-handle')).toHaveLength(5)
    expect(lists()[PHRASES_OF_FIRST_GROUP].props('handle')).toBe('.drag-handle')
    localStorage.setItem('selected_category', 's1')
    browser.unmount()
    browser = await mountBrowser(store)
    await browser.wrapper.get('[data-testid=toggle-sort]').trigger('click')
    expect(browser.wrapper.findAll('.group-drag-handle')).toHaveLength(0)
  })

  it('dragging the first of three phrases to the end sends positions 1, 2, 3', async () => {
    store.phrases = store.phrases.slice(0, 3)
    browser = await mountBrowser(store)
    await enterSortMode()
    await drop(PHRASES_OF_FIRST_GROUP, 0, 2)
    expect(store.reorderPhrases.mock.calls).toEqual([[pairs('b', 'c', 'a')]])
  })

  it('a drop at the same place sends nothing', async () => {
    browser = await mountBrowser(store)
    await enterSortMode()
    await drop(PHRASES_OF_FIRST_GROUP, 1, 1)
    await drop(0, 0, 0)
    expect(store.reorderPhrases).not.toHaveBeenCalled()
    expect(store.reorderGroups).not.toHaveBeenCalled()
  })

  it('a refused phrase reorder reports it and reloads the phrases', async () => {
    store.reorderPhrases.mockRejectedValue(new Error('请先登录'))
    browser = await mountBrowser(store)
    await enterSortMode()
    await drop(PHRASES_OF_FIRST_GROUP, 0, 1)
    expect(browser.errors()).toEqual(['Failed to reorder. Please try again.'])
    expect(browser.logLines()).toEqual(['Failed to reorder phrases:'])
    expect(store.loadPhrases).toHaveBeenCalledTimes(1)
  })

  it('groups: numbered in their new order; a refusal reloads', async () => {
    browser = await mountBrowser(store)
    await enterSortMode()
    await drop(0, 2, 0)
    expect(store.reorderGroups.mock.calls).toEqual([[pairs('g3', 'g1', 'g2')]])
    store.reorderGroups.mockRejectedValue(new Error('503'))
    await drop(0, 0, 1)
    expect(browser.errors()).toEqual(['Failed to reorder groups. Please try again.'])
    expect(browser.logLines()).toEqual(['Failed to reorder groups:'])
    expect(store.loadGroups).toHaveBeenCalledTimes(1)
  })

  it('categories: the owned chips are numbered in their new order; a refusal reloads', async () => {
    browser = await mountBrowser(store)
    await enterSortMode()
    await browser.wrapper.get('[data-testid=category-header]').trigger('click')
    expect((lists()[0].props('modelValue') as { id: string }[]).map((c) => c.id)).toEqual(['c1', 'c2'])
    await drop(0, 1, 0)
    expect(store.reorderCategories.mock.calls).toEqual([[pairs('c2', 'c1')]])
    store.reorderCategories.mockRejectedValue(new Error('503'))
    await drop(0, 1, 0)
    expect(browser.errors()).toEqual(['Failed to reorder categories. Please try again.'])
    expect(store.loadCategories).toHaveBeenCalledTimes(1)
  })

  it('a drag start closes the group and phrase menus', async () => {
    browser = await mountBrowser(store)
    await enterSortMode()
    browser.row('a').element.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))
    await flushPromises()
    expect(browser.wrapper.find('[data-testid=phrase-menu]').exists()).toBe(true)
    lists()[PHRASES_OF_FIRST_GROUP].vm.$emit('start', {})
    await flushPromises()
    expect(browser.wrapper.find('[data-testid=phrase-menu]').exists()).toBe(false)
  })
})

describe('sorting while searching renumbers whole sibling lists', () => {
  // The search shows b and d of a..e; without renumbering all siblings, the
  // hidden a, c and e would keep orders 1, 3, 5 beside the shown b=1, d=2.
  beforeEach(() => {
    store.searchPhrases.mockResolvedValue([store.phrases[1], store.phrases[3]])
  })
  const startSearch = async () => {
    await browser.wrapper.get('[data-testid=search]').setValue('x')
    await flushPromises()
  }

  it('a phrase dragged before a shown sibling goes just before it among all siblings', async () => {
    browser = await mountBrowser(store)
    await enterSortMode()
    await startSearch()
    await drop(1, 1, 0)
    expect(store.reorderPhrases.mock.calls).toEqual([[pairs('a', 'd', 'b', 'c', 'e')]])
  })

  it('a phrase dragged to the end goes after the last shown sibling', async () => {
    browser = await mountBrowser(store)
    await enterSortMode()
    await startSearch()
    await drop(1, 0, 1)
    expect(store.reorderPhrases.mock.calls).toEqual([[pairs('a', 'c', 'd', 'b', 'e')]])
  })

  it("groups are renumbered within the dragged group's category only", async () => {
    store.groups.push(group('h1', { category_id: 'c1', sort_order: 1 }))
    store.phrases = [
      phrase('x1', { group_id: 'g3' }),
      phrase('x2', { group_id: 'h1' }),
      phrase('x3', { group_id: 'g1' }),
    ]
    store.searchPhrases.mockResolvedValue(store.phrases)
    browser = await mountBrowser(store)
    await enterSortMode()
    await startSearch()
    const shown = (lists()[0].props('modelValue') as { groupId: string }[]).map((e) => e.groupId)
    expect(shown).toEqual(['g1', 'h1', 'g3'])
    await drop(0, 2, 0)
    expect(store.reorderGroups.mock.calls).toEqual([[pairs('g3', 'g1', 'g2')]])
    store.reorderGroups.mockClear()
    // h1 moves between g1 and g3: its order among its own siblings is unchanged.
    await drop(0, 1, 2)
    expect(store.reorderGroups).not.toHaveBeenCalled()
  })
})

describe('tooltip and image preview', () => {
  beforeEach(() => {
    vi.useFakeTimers()
    store.phrases = [
      phrase('a', {
        group_id: 'g1',
        title: 'Greeting',
        title_color: '#ff0000',
        text: 'line one\nline two\nfile:///pics/cat.png\nfile://\\\\server\\share\\x.png\nfile:///docs/a.pdf',
      }),
    ]
  })
  const chips = () => browser.row('a').findAll('.attachment-chip')

  it('shows the title and the message with its line breaks after 300 ms, hides on leave', async () => {
    browser = await mountBrowser(store)
    const text = browser.row('a').get('[data-testid=text]')
    await text.trigger('mouseenter')
    await vi.advanceTimersByTimeAsync(299)
    expect(browser.wrapper.find('[data-testid=tooltip]').exists()).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    const tooltip = browser.wrapper.get('[data-testid=tooltip]')
    expect(tooltip.text()).toContain('Greeting')
    expect(tooltip.find('div').attributes('style')).toContain('#ff0000')
    expect(tooltip.findAll('div')[1].text()).toBe('line one\nline two')
    expect(tooltip.attributes('style')).toContain('left: 8px')
    await text.trigger('mouseleave')
    expect(browser.wrapper.find('[data-testid=tooltip]').exists()).toBe(false)
  })

  it('reads an image chip after 500 ms and shows it above the chip', async () => {
    readImage.mockResolvedValue('data:image/png;base64,AA==')
    browser = await mountBrowser(store)
    await chips()[0].trigger('mouseenter')
    await vi.advanceTimersByTimeAsync(499)
    expect(readImage).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    await flushPromises()
    expect(readImage.mock.calls).toEqual([['/pics/cat.png']])
    expect(browser.wrapper.get('[data-testid=preview] img').attributes('src')).toBe('data:image/png;base64,AA==')
    await chips()[0].trigger('mouseleave')
    expect(browser.wrapper.find('[data-testid=preview]').exists()).toBe(false)
  })

  it.each([
    { name: 'a network path', chip: 1 },
    { name: 'a file that is no image', chip: 2 },
  ])('never reads $name on hover', async ({ chip }) => {
    browser = await mountBrowser(store)
    await chips()[chip].trigger('mouseenter')
    await vi.advanceTimersByTimeAsync(1000)
    expect(readImage).not.toHaveBeenCalled()
  })

  it('a read that ends after the pointer left shows nothing; a failed read is only logged', async () => {
    let answer: (value: string) => void = () => undefined
    let refuse: (reason: unknown) => void = () => undefined
    readImage.mockImplementation(() => new Promise((resolve, reject) => ((answer = resolve), (refuse = reject))))
    browser = await mountBrowser(store)
    await chips()[0].trigger('mouseenter')
    await vi.advanceTimersByTimeAsync(500)
    await chips()[0].trigger('mouseleave')
    answer('data:image/png;base64,AA==')
    await flushPromises()
    expect(browser.wrapper.find('[data-testid=preview]').exists()).toBe(false)
    await chips()[0].trigger('mouseenter')
    await vi.advanceTimersByTimeAsync(500)
    refuse('Failed to read file')
    await flushPromises()
    expect(browser.logLines()).toEqual(['Failed to load image preview:'])
  })
})
