import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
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
vi.mock('../stores/startup', () => ({ useStartupStore: () => scripted.store }))
vi.mock('../stores/signIn', () => ({ useSignInStore: () => scripted.store }))

let store: ScriptedStore
let browser: Browser

const sections = () =>
  browser.wrapper
    .findAll('[data-testid=group-header]')
    .map((h) => `${h.get('[data-testid=group-name]').text()} ${h.get('[data-testid=group-count]').text()}`)
const chipLabels = () => browser.wrapper.findAll('[data-testid=chips] button').map((b) => b.text().trim())
const search = async (text: string) => {
  await browser.wrapper.get('[data-testid=search]').setValue(text)
  await flushPromises()
}

beforeEach(() => {
  localStorage.clear()
  store = scriptedStore({
    isLoggedIn: true,
    categories: [
      category('c1', { name: 'Work', sort_order: 2 }),
      category('c0', { name: 'Team', sort_order: 1, member_count: 3 }),
      category('s1', { name: 'Shared', source: 'shared', role: 'viewer' }),
    ],
    groups: [
      group('g2', { name: 'Later', category_id: 'c1', sort_order: 2 }),
      group('g1', { name: 'First', category_id: 'c1', sort_order: 1 }),
      group('gd', { name: 'Plain', category_id: null }),
      group('gs', { name: 'Theirs', category_id: 's1' }),
    ],
    phrases: [
      phrase('p1', { group_id: 'g1', text: 'alpha' }),
      phrase('p2', { group_id: 'g2', text: 'beta' }),
      phrase('p3', { group_id: 'gd', text: 'gamma' }),
      phrase('p4', { group_id: null, text: 'loose' }),
    ],
  })
  scripted.store = store
})
afterEach(() => browser?.unmount())

describe('browsing', () => {
  it('shows the default category first, every candidate group in order, also empty ones', async () => {
    store.groups.push(group('ge', { name: 'Empty', category_id: null, sort_order: -1 }))
    browser = await mountBrowser(store)
    expect(sections()).toEqual(['Empty (0)', 'Plain (1)'])
    expect(browser.wrapper.text()).not.toContain('loose')
  })

  it('restores the saved category and orders the chips: default, owned, shared, add, join', async () => {
    localStorage.setItem('selected_category', 'c1')
    browser = await mountBrowser(store)
    expect(sections()).toEqual(['First (1)', 'Later (1)'])
    const header = browser.wrapper.get('[data-testid=category-header]')
    expect(header.text()).toContain('Categories (4)')
    expect(header.text()).toContain('- Work')
    expect(header.attributes('title')).toBe('Expand categories')
    await header.trigger('click')
    expect(chipLabels()).toEqual(['Default Category', 'Team', 'Work', 'Shared', 'Add', 'Join'])
    expect(browser.wrapper.get('[data-testid=category-header]').attributes('title')).toBe('Collapse categories')
  })

  it.each([
    { saved: null, shown: ['Plain (1)'] },
    { saved: 'null', shown: ['Plain (1)'] },
    { saved: 'gone', shown: ['Plain (1)'] },
    { saved: 's1', shown: ['Theirs (0)'] },
  ])('saved "$saved" restores to $shown', async ({ saved, shown }) => {
    if (saved !== null) localStorage.setItem('selected_category', saved)
    browser = await mountBrowser(store)
    expect(sections()).toEqual(shown)
  })

  it('waits for the start-up loads before restoring the saved category', async () => {
    localStorage.setItem('selected_category', 'c1')
    store.listsLoaded = false
    store.categories = []
    browser = await mountBrowser(store)
    expect(sections()).toEqual(['Plain (1)'])
    store.categories = [category('c1', { name: 'Work' })]
    store.listsLoaded = true
    await flushPromises()
    expect(sections()).toEqual(['First (1)', 'Later (1)'])
  })

  it('a chip selects its category, stores it and collapses the bar', async () => {
    browser = await mountBrowser(store)
    await browser.wrapper.get('[data-testid=category-header]').trigger('click')
    await browser.wrapper.findAll('[data-testid=chip]')[1].trigger('click')
    expect(localStorage.getItem('selected_category')).toBe('c1')
    expect(browser.wrapper.find('[data-testid=chips]').exists()).toBe(false)
    expect(sections()).toEqual(['First (1)', 'Later (1)'])
    await browser.wrapper.get('[data-testid=category-header]').trigger('click')
    await browser.wrapper.get('[data-testid=chip-default]').trigger('click')
    expect(localStorage.getItem('selected_category')).toBe('null')
  })

  it('a deleted selected category leaves an empty list and an empty name', async () => {
    localStorage.setItem('selected_category', 'c1')
    browser = await mountBrowser(store)
    store.categories = store.categories.filter((c) => c.id !== 'c1')
    store.groups = store.groups.filter((g) => g.category_id !== 'c1')
    await flushPromises()
    expect(browser.wrapper.get('[data-testid=selected-category]').text()).toBe('-')
    expect(browser.wrapper.get('[data-testid=empty]').text()).toBe('No phrases yet. Click the + button to add one!')
  })

  it('a guest has no join chip', async () => {
    store.isLoggedIn = false
    browser = await mountBrowser(store)
    await browser.wrapper.get('[data-testid=category-header]').trigger('click')
    expect(browser.wrapper.find('[data-testid=chip-join]').exists()).toBe(false)
  })
})

describe('searching', () => {
  it('groups the results over every category, ungrouped first, hides the bar and counts the results', async () => {
    store.searchPhrases.mockResolvedValue([
      phrase('p2', { group_id: 'g2', text: 'beta' }),
      phrase('p4', { group_id: null, text: 'loose' }),
      phrase('x', { group_id: 'unknown', text: 'stray' }),
      phrase('p1', { group_id: 'g1', text: 'alpha' }),
    ])
    browser = await mountBrowser(store)
    await search('  a ')
    expect(store.searchPhrases).toHaveBeenCalledWith('a')
    expect(sections()).toEqual(['Default (1)', 'First (1)', 'Later (1)'])
    expect(browser.wrapper.find('[data-testid=category-header]').exists()).toBe(false)
    expect(browser.wrapper.get('[data-testid=search-banner]').text()).toBe('Global Search Results (3 results)')
  })

  it('blanks only hide the bar and show no results without asking the store', async () => {
    browser = await mountBrowser(store)
    await search('   ')
    expect(store.searchPhrases).not.toHaveBeenCalled()
    expect(browser.wrapper.find('[data-testid=category-header]').exists()).toBe(false)
    expect(browser.wrapper.get('[data-testid=empty]').text()).toBe('No phrases found')
  })

  it('a failing search shows nothing and logs', async () => {
    store.searchPhrases.mockRejectedValue(new Error('db closed'))
    browser = await mountBrowser(store)
    await search('x')
    expect(browser.wrapper.get('[data-testid=empty]').text()).toBe('No phrases found')
    expect(browser.logLines()).toEqual(['Search failed:'])
  })

  it('keeps the list until an answer arrives and shows only the answer to the latest text', async () => {
    const answers: Record<string, (found: ReturnType<typeof phrase>[]) => void> = {}
    store.searchPhrases.mockImplementation((text: string) => new Promise((resolve) => (answers[text] = resolve)))
    browser = await mountBrowser(store)
    const browsing = sections()
    await search('a')
    await search('al')
    expect(sections()).toEqual(browsing)
    expect(browser.wrapper.find('[data-testid=category-header]').exists()).toBe(true)
    expect(browser.wrapper.find('[data-testid=empty]').exists()).toBe(false)

    answers.al([phrase('p1', { group_id: 'g1', text: 'alpha' })])
    await flushPromises()
    answers.a([phrase('p2', { group_id: 'g2', text: 'beta' })])
    await flushPromises()
    expect(sections()).toEqual(['First (1)'])
    expect(browser.wrapper.find('[data-testid=category-header]').exists()).toBe(false)

    await search('alp')
    await search('')
    answers.alp([phrase('p2', { group_id: 'g2', text: 'beta' })])
    await flushPromises()
    expect(sections()).toEqual(browsing)
    expect(browser.wrapper.find('[data-testid=search-banner]').exists()).toBe(false)
  })

  it.each([
    ['outside sort mode', false],
    ['in sort mode', true],
  ])('a new answer %s updates the drawn rows in place', async (_name, sortMode) => {
    const p5 = phrase('p5', { group_id: 'g1', title: 'New', text: 'alpine' })
    store.phrases = [...store.phrases, p5]
    store.searchPhrases
      .mockResolvedValueOnce([phrase('p1', { group_id: 'g1', text: 'alpha' })])
      .mockResolvedValueOnce([p5])
    browser = await mountBrowser(store)
    if (sortMode) await browser.wrapper.get('[data-testid=toggle-sort]').trigger('click')
    await search('a')
    const before = browser.wrapper.get('[data-phrase-id]').element
    await search('alp')
    const row = browser.wrapper.get('[data-phrase-id]')
    expect(row.element === before).toBe(true)
    expect([
      row.attributes('data-phrase-id'),
      row.get('[data-testid=title]').text(),
      row.get('[data-testid=text]').text(),
    ]).toEqual(['p5', 'New', 'alpine'])
  })

  it("draws the store's records in the store's order: a reorder or an edit shows while searching", async () => {
    store.phrases = [...store.phrases, phrase('p5', { group_id: 'g1', text: 'alpine', sort_order: 2 })]
    store.searchPhrases.mockResolvedValue([phrase('p1', { group_id: 'g1' }), phrase('p5', { group_id: 'g1' })])
    browser = await mountBrowser(store)
    await search('al')
    const rows = () =>
      browser
        .section('g1')
        .findAll('[data-phrase-id]')
        .map((r) => r.attributes('data-phrase-id'))
    expect(rows()).toEqual(['p1', 'p5'])
    const [p1, , , , p5] = store.phrases
    store.phrases = [{ ...p5, text: 'alpine, edited', sort_order: 1 }, p1, ...store.phrases.slice(1, 4)]
    await flushPromises()
    expect(rows()).toEqual(['p5', 'p1'])
    expect(browser.row('p5').get('[data-testid=text]').text()).toBe('alpine, edited')
  })

  it('the clear button empties the field and brings browsing back', async () => {
    store.searchPhrases.mockResolvedValue([phrase('p4', { group_id: null })])
    browser = await mountBrowser(store)
    await search('loose')
    await browser.wrapper.get('[data-testid=clear-search]').trigger('click')
    await flushPromises()
    expect(browser.wrapper.find('[data-testid=clear-search]').exists()).toBe(false)
    expect(sections()).toEqual(['Plain (1)'])
  })
})

describe('expanding and collapsing', () => {
  it('collapses and expands all groups of every category, new groups arrive expanded', async () => {
    browser = await mountBrowser(store)
    const toolbarButton = () => browser.wrapper.get('[data-testid=toggle-expand]')
    expect(toolbarButton().text()).toBe('Collapse All Groups')
    await toolbarButton().trigger('click')
    expect(toolbarButton().text()).toBe('Expand All Groups')
    expect(browser.wrapper.find('[data-phrase-id=p3]').exists()).toBe(false)
    store.groups.push(group('gnew', { category_id: 'c1' }))
    await flushPromises()
    expect(toolbarButton().text()).toBe('Collapse All Groups')
    await toolbarButton().trigger('click')
    await toolbarButton().trigger('click')
    expect(browser.wrapper.find('[data-phrase-id=p3]').exists()).toBe(true)
  })

  it('a header click toggles its group only', async () => {
    localStorage.setItem('selected_category', 'c1')
    browser = await mountBrowser(store)
    await browser.section('g1').get('[data-testid=group-header]').trigger('click')
    expect(browser.wrapper.find('[data-phrase-id=p1]').exists()).toBe(false)
    expect(browser.wrapper.find('[data-phrase-id=p2]').exists()).toBe(true)
  })
})

describe('outside text stays text', () => {
  it('renders markup in titles, texts, names and file names literally', async () => {
    const markup = '<img src=x onerror="window.hacked=1"><b>bold</b>'
    store.categories = [category('c1', { name: markup })]
    store.groups = [group('g1', { name: markup, category_id: null })]
    store.phrases = [
      phrase('p1', {
        group_id: 'g1',
        title: markup,
        title_color: 'red; background-image: url(x)',
        text: `${markup}\nfile:///tmp/<b>x</b>.png`,
      }),
    ]
    browser = await mountBrowser(store)
    await browser.wrapper.get('[data-testid=category-header]').trigger('click')
    const row = browser.row('p1')
    expect(row.get('[data-testid=title]').text()).toBe(markup)
    expect(row.get('[data-testid=text]').text()).toBe(markup)
    expect(row.get('[data-testid=chip-name]').text()).toBe('b>.png')
    expect(browser.wrapper.get('[data-testid=group-name]').text()).toBe(markup)
    expect(browser.wrapper.findAll('[data-testid=chip]')[0].text()).toBe(markup)
    expect(browser.wrapper.find('b').exists()).toBe(false)
    expect(browser.wrapper.findAll('img')).toHaveLength(0)
    expect(row.get('[data-testid=title]').attributes('style') ?? '').not.toContain('background-image')
  })

  it('a record without order, rights or title colour still shows with the defaults', async () => {
    store.groups = [{ id: 'g1', name: 'Bare', category_id: null } as never]
    store.phrases = [{ id: 'p1', text: 'x', title: 'T', group_id: 'g1' } as never]
    browser = await mountBrowser(store)
    expect(sections()).toEqual(['Bare (1)'])
    expect(browser.row('p1').get('[data-testid=title]').attributes('style')).toContain('#3b82f6')
  })
})

describe('account header', () => {
  it.each([
    { user: null, loggedIn: false, name: 'Guest User', email: null, avatar: false, button: 'login' },
    {
      user: { id: 'u', email: 'a@b.c' },
      loggedIn: true,
      name: 'Guest User',
      email: 'a@b.c',
      avatar: false,
      button: 'logout',
    },
    {
      user: { id: 'u', display_name: 'Ann', avatar_url: 'https://x/a.png' },
      loggedIn: true,
      name: 'Ann',
      email: null,
      avatar: true,
      button: 'logout',
    },
  ])('user $user', async ({ user, loggedIn, name, email, avatar, button }) => {
    store.user = user
    store.isLoggedIn = loggedIn
    browser = await mountBrowser(store)
    expect(browser.wrapper.get('[data-testid=display-name]').text()).toBe(name)
    expect(
      browser.wrapper.find('[data-testid=email]').exists() ? browser.wrapper.get('[data-testid=email]').text() : null,
    ).toBe(email)
    expect(browser.wrapper.find('[data-testid=avatar]').exists()).toBe(avatar)
    expect(browser.wrapper.find(`[data-testid=${button}]`).exists()).toBe(true)
  })

  it('an avatar that fails to load is hidden', async () => {
    store.user = { id: 'u', avatar_url: 'https://x/broken.png' }
    store.isLoggedIn = true
    browser = await mountBrowser(store)
    await browser.wrapper.get('[data-testid=avatar]').trigger('error')
    expect(browser.wrapper.find('[data-testid=avatar]').exists()).toBe(false)
  })

  it('sign-out asks first, then awaits the store', async () => {
    store.user = { id: 'u' }
    store.isLoggedIn = true
    browser = await mountBrowser(store)
    await browser.wrapper.get('[data-testid=logout]').trigger('click')
    expect(browser.wrapper.text()).toContain('Confirm Logout')
    await browser.wrapper.get('[data-testid=cancel]').trigger('click')
    expect(store.signOut).not.toHaveBeenCalled()
    await browser.wrapper.get('[data-testid=logout]').trigger('click')
    await browser.wrapper.get('[data-testid=confirm]').trigger('click')
    expect(store.signOut).toHaveBeenCalledTimes(1)
    expect(browser.wrapper.text()).not.toContain('Confirm Logout')
  })
})

describe('large lists', () => {
  // A window 640 px high: before the list is laid out its first frame holds
  // 20 rows, the group header and 19 phrases; a list 500 px high shows 16,
  // and it grows by that many.
  const ownHeight = Object.getOwnPropertyDescriptor(window, 'innerHeight')
  beforeEach(() => Object.defineProperty(window, 'innerHeight', { value: 640, configurable: true }))
  afterEach(() => {
    if (ownHeight) Object.defineProperty(window, 'innerHeight', ownHeight)
    else Reflect.deleteProperty(window, 'innerHeight')
  })
  function manyPhrases(count: number) {
    store.groups = [group('g1', { category_id: null })]
    store.phrases = Array.from({ length: count }, (_, i) => phrase(`p${i}`, { group_id: 'g1', text: `text ${i}` }))
  }
  // The drawn list ends within a screen of the visible part until the given row count.
  function pretendLayout(endsNearUntil: number) {
    const scroller = browser.wrapper.get('.phrase-scroll').element as HTMLElement
    Object.defineProperty(scroller, 'clientHeight', { value: 500, configurable: true })
    Object.defineProperty(scroller, 'scrollHeight', {
      get: () => (document.querySelectorAll('[data-phrase-id]').length < endsNearUntil ? 900 : 5000),
      configurable: true,
    })
    return scroller
  }
  const drawn = () => browser.wrapper.findAll('[data-phrase-id]').length

  it('draws a first screenful, then more while the end is near, and the rest on scrolling', async () => {
    vi.useFakeTimers()
    manyPhrases(400)
    browser = await mountBrowser(store)
    expect(drawn()).toBe(19)
    expect(browser.wrapper.get('[data-testid=group-count]').text()).toBe('(400)')
    const scroller = pretendLayout(100)
    scroller.dispatchEvent(new Event('scroll'))
    await vi.advanceTimersByTimeAsync(500)
    expect(drawn()).toBe(115)
    Object.defineProperty(scroller, 'scrollTop', { value: 4200, configurable: true })
    scroller.dispatchEvent(new Event('scroll'))
    await vi.advanceTimersByTimeAsync(1000)
    expect(drawn()).toBe(400)
    vi.useRealTimers()
  })

  it('new search results start again from the first screenful', async () => {
    vi.useFakeTimers()
    manyPhrases(400)
    store.searchPhrases.mockResolvedValue(store.phrases.slice(0, 300))
    browser = await mountBrowser(store)
    const scroller = pretendLayout(1000)
    scroller.dispatchEvent(new Event('scroll'))
    await vi.advanceTimersByTimeAsync(1000)
    expect(drawn()).toBe(400)
    await browser.wrapper.get('[data-testid=search]').setValue('text')
    await flushPromises()
    expect(drawn()).toBe(15)
    expect(browser.wrapper.get('[data-testid=search-banner]').text()).toContain('(300 results)')
    vi.useRealTimers()
  })
})
