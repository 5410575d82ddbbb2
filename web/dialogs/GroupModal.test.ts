import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { category, group, scriptedStore, withTexts, type ScriptedStore } from '../stores/scriptedStore.testkit'
import GroupModal from './GroupModal.vue'

const scripted = vi.hoisted(() => ({ store: null as unknown }))
vi.mock('../stores/library', () => ({ useLibraryStore: () => scripted.store }))
vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))

let store: ScriptedStore
let wrapper: VueWrapper

function open(props: Record<string, unknown> = {}) {
  wrapper = mount(GroupModal, { props, attachTo: document.body, ...withTexts() })
  return wrapper
}
const field = () => wrapper.get('[data-testid=category]')
const options = () => wrapper.findAll('[data-testid=category-option]').map((o) => o.text())
const highlighted = () =>
  wrapper.findAll('[data-testid=category-option]').findIndex((o) => o.classes('bg-blue-500')) - 1
const press = (key: string) => field().trigger('keydown', { key })
const lastSave = () => wrapper.emitted('save')?.at(-1)?.[0]

beforeEach(() => {
  vi.useFakeTimers()
  store = scriptedStore({
    isLoggedIn: true,
    categories: [
      category('c1', { name: 'Work' }),
      category('c2', { name: 'Home' }),
      category('c3', { name: 'Workshop' }),
    ],
  })
  scripted.store = store
})
afterEach(() => {
  wrapper?.unmount()
  vi.useRealTimers()
})

describe('GroupModal category list keys', () => {
  it.each([
    { keys: ['ArrowDown'], highlight: 0 },
    { keys: ['ArrowDown', 'ArrowDown', 'ArrowDown'], highlight: 2 },
    { keys: ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown'], highlight: -1 },
    { keys: ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown'], highlight: 0 },
    { keys: ['ArrowUp'], highlight: 2 },
    { keys: ['ArrowDown', 'ArrowUp'], highlight: -1 },
    { keys: ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp'], highlight: -1 },
    { keys: ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp'], highlight: 2 },
  ])('$keys cycles through the default entry to $highlight', async ({ keys, highlight }) => {
    open()
    await field().trigger('focus')
    for (const key of keys) await press(key)
    expect(highlighted()).toBe(highlight)
  })

  it('opens with ArrowDown or Return while closed, Return choosing nothing and not submitting', async () => {
    open()
    await press('Enter')
    expect(options()).toEqual(['Default Category', 'Work', 'Home', 'Workshop'])
    expect(wrapper.emitted('save')).toBeUndefined()
    await press('Escape')
    expect(wrapper.find('[data-testid=category-list]').exists()).toBe(false)
    await press('ArrowDown')
    expect(wrapper.find('[data-testid=category-list]').exists()).toBe(true)
    expect(highlighted()).toBe(-1)
  })

  it("opens with the field's category highlighted; Return chooses the highlighted one, or the default entry at -1", async () => {
    open({ defaultCategoryId: 'c2' })
    expect((field().element as HTMLInputElement).value).toBe('Home')
    await field().trigger('focus')
    // The shown category's name filters nothing until the user types.
    expect(options()).toEqual(['Default Category', 'Work', 'Home', 'Workshop'])
    expect(highlighted()).toBe(1)
    await press('ArrowDown')
    await press('Enter')
    expect((field().element as HTMLInputElement).value).toBe('Workshop')
    await wrapper.get('[data-testid=name]').setValue('Team')
    await wrapper.get('form').trigger('submit')
    expect(lastSave()).toEqual({ name: 'Team', color: '', category_id: 'c3' })

    // Opened by the chevron as well; past the last category comes the default entry.
    await wrapper.get('[data-testid=category-toggle]').trigger('click')
    expect(highlighted()).toBe(2)
    await press('ArrowDown')
    await press('Enter')
    expect((field().element as HTMLInputElement).value).toBe('Default Category')
    await wrapper.get('form').trigger('submit')
    expect(lastSave()).toEqual({ name: 'Team', color: '', category_id: null })
    await field().trigger('focus')
    expect(highlighted()).toBe(-1)
  })

  it('filters on input by lower-cased containment and keeps the default entry first', async () => {
    open()
    await field().trigger('focus')
    await field().setValue('WORK')
    expect(options()).toEqual(['Default Category', 'Work', 'Workshop'])
    await field().setValue('zzz')
    expect(wrapper.find('[data-testid=category-list]').exists()).toBe(false)
  })

  it('with no categories the list never shows and Return chooses the default category', async () => {
    store.categories = []
    open({ defaultCategoryId: 'c1' })
    await field().trigger('focus')
    expect(wrapper.find('[data-testid=category-list]').exists()).toBe(false)
    await press('Enter')
    expect((field().element as HTMLInputElement).value).toBe('Default Category')
  })

  it('a click outside the field wrapper closes the list', async () => {
    open()
    await field().trigger('focus')
    await press('ArrowDown')
    await wrapper.get('[data-testid=category-option]').trigger('click')
    document.body.click()
    await wrapper.vm.$nextTick()
    expect(wrapper.find('[data-testid=category-list]').exists()).toBe(false)
  })
})

describe('GroupModal blur check', () => {
  it.each([
    { typed: 'home', id: 'c2', error: false },
    { typed: '  Work  ', id: 'c1', error: false },
    { typed: 'Default Category', id: null, error: false },
    { typed: 'default category', id: 'c3', error: true },
    { typed: 'Nowhere', id: 'c3', error: true },
    { typed: '', id: 'c3', error: true },
  ])('leaving "$typed" sets $id (message $error) and never blocks saving', async ({ typed, id, error }) => {
    open({ group: group('g1', { name: 'G', category_id: 'c3' }) })
    await field().setValue(typed)
    await field().trigger('blur')
    await vi.advanceTimersByTimeAsync(149)
    expect(wrapper.find('[data-testid=category-error]').exists()).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect(wrapper.find('[data-testid=category-error]').exists()).toBe(error)
    await wrapper.get('form').trigger('submit')
    expect(lastSave()).toEqual({ name: 'G', color: '', category_id: id })
  })

  it.each([
    ['the default category', null, 'Default Category'],
    ['a category not in the store', 'gone', ''],
  ])('an edited group of %s shows "%s" and saving keeps its category', async (_, categoryId, shown) => {
    open({ group: group('g1', { name: 'G', color: '#ff0000', category_id: categoryId }) })
    expect((field().element as HTMLInputElement).value).toBe(shown)
    await wrapper.get('form').trigger('submit')
    expect(lastSave()).toEqual({ name: 'G', color: '#ff0000', category_id: categoryId })
  })

  it.each([
    ['the chevron', async () => wrapper.get('[data-testid=category-toggle]').trigger('click')],
    ['ArrowDown', async () => press('ArrowDown')],
  ])('for a group of the default category, %s opens the list of every category', async (_, openList) => {
    open({ group: group('g1', { name: 'G', category_id: null }) })
    await openList()
    expect(options()).toEqual(['Default Category', 'Work', 'Home', 'Workshop'])
  })

  it("leaving the default category's text unchanged shows no message", async () => {
    open({ group: group('g1', { name: 'G', category_id: null }) })
    await field().trigger('blur')
    await vi.advanceTimersByTimeAsync(150)
    expect(wrapper.find('[data-testid=category-error]').exists()).toBe(false)
    await wrapper.get('form').trigger('submit')
    expect(lastSave()).toEqual({ name: 'G', color: '', category_id: null })
  })
})

describe('GroupModal name field', () => {
  it('has the focus when the dialog opens', () => {
    open()
    expect(document.activeElement).toBe(wrapper.get('[data-testid=name]').element)
  })

  it('counts to 30, trims blanks and refuses an empty name', async () => {
    open()
    const name = wrapper.get('[data-testid=name]')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')).toBeUndefined()
    await name.setValue('  spaced  ')
    expect(wrapper.get('[data-testid=counter]').text()).toBe('10/30')
    await wrapper.get('form').trigger('submit')
    expect(lastSave()).toMatchObject({ name: 'spaced' })
    await name.setValue('x'.repeat(30))
    expect(wrapper.get('[data-testid=counter]').text()).toBe('30/30')
  })

  it('titles and refills by the group prop', async () => {
    open({ group: group('g1', { name: 'Old', category_id: 'c1' }) })
    expect(wrapper.text()).toContain('Edit Group')
    expect((field().element as HTMLInputElement).value).toBe('Work')
    await wrapper.setProps({ group: null, defaultCategoryId: 'missing' })
    expect(wrapper.text()).toContain('Add Group')
    expect((wrapper.get('[data-testid=name]').element as HTMLInputElement).value).toBe('')
    expect((field().element as HTMLInputElement).value).toBe('')
    await wrapper.get('[data-testid=close]').trigger('click')
    await wrapper.get('[data-testid=cancel]').trigger('click')
    expect(wrapper.emitted('close')).toHaveLength(2)
  })
})
