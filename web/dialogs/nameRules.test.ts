// The names the group and category dialogs refuse before anything is sent:
// an empty one after trimming, and one that an existing group of the same
// category (or an existing category) already has, trimmed and in any case.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { category, group, scriptedStore, withTexts } from '../stores/scriptedStore.testkit'
import CategoryModal from './CategoryModal.vue'
import GroupModal from './GroupModal.vue'

const scripted = vi.hoisted(() => ({ store: null as unknown }))
vi.mock('../stores/library', () => ({ useLibraryStore: () => scripted.store }))
vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))

let wrapper: VueWrapper
beforeEach(() => {
  scripted.store = scriptedStore({
    isLoggedIn: true,
    categories: [category('c1', { name: 'Work' }), category('c2', { name: 'Home' })],
    groups: [group('g1', { name: 'Work', category_id: 'c1' }), group('g2', { name: 'Other', category_id: 'c2' })],
  })
})
afterEach(() => wrapper?.unmount())

const REQUIRED = 'Please fill in this field.'
const cases = [
  { typed: '   ', message: REQUIRED },
  { typed: '\t\t', message: REQUIRED },
  { typed: ' \n ', message: REQUIRED },
  // Lone combining marks and zero-width characters show nothing either.
  { typed: '\u0301\u0308', message: REQUIRED },
  { typed: '\u200b\u200d\u2060\ufeff', message: REQUIRED },
  { typed: ' \u200b ', message: REQUIRED },
  { typed: ' Work ', message: 'taken' },
  { typed: 'WORK', message: 'taken' },
  { typed: 'work\t', message: 'taken' },
  { typed: ' Wörk ', saved: 'Wörk' },
]

const dialogs = [
  {
    what: 'a new group in the category "Work"',
    max: 30,
    open: () => mount(GroupModal, { props: { defaultCategoryId: 'c1' }, attachTo: document.body, ...withTexts() }),
    taken: 'A group of this name is already in this category.',
  },
  {
    what: 'a new category',
    max: 20,
    open: () => mount(CategoryModal, { attachTo: document.body, ...withTexts() }),
    taken: 'A category of this name already exists.',
  },
]

describe.each(dialogs)('the name of $what', ({ open, taken }) => {
  it.each(cases)('"$typed"', async ({ typed, message, saved }) => {
    wrapper = open()
    const name = wrapper.get('[data-testid=name]')
    await name.setValue(typed)
    // The focus is elsewhere, as after a click on Save.
    ;(document.activeElement as HTMLElement | null)?.blur()
    await wrapper.get('form').trigger('submit')
    if (saved) {
      expect(wrapper.emitted('save')?.[0]?.[0]).toMatchObject({ name: saved })
      expect(wrapper.find('[data-testid=name-error]').exists()).toBe(false)
      return
    }
    expect(wrapper.emitted('save')).toBeUndefined()
    expect(wrapper.get('[data-testid=name-error]').text()).toBe(message === 'taken' ? taken : message)
    await vi.waitFor(() => expect(document.activeElement).toBe(name.element))
    // The message goes with the next change of the name.
    await name.setValue('Fresh')
    expect(wrapper.find('[data-testid=name-error]').exists()).toBe(false)
  })
})

// The counter and the limit count characters as the user sees them.
const COUNTED = [
  { what: 'e with a combining accent', one: 'e\u0301', count: 1 },
  { what: 'thumbs up with a skin tone', one: '👍🏽', count: 1 },
  { what: 'a family of three', one: '👨‍👩‍👧', count: 1 },
  { what: 'CJK', one: '語', count: 1 },
  { what: 'ASCII', one: 'a', count: 1 },
  { what: 'all of them', one: 'e\u0301👍🏽👨‍👩‍👧語a', count: 5 },
]

describe.each(dialogs)('the counter of $what', ({ open, max }) => {
  it.each(COUNTED)('counts $what as $count, and takes no more than the limit', async ({ one, count }) => {
    wrapper = open()
    const name = wrapper.get('[data-testid=name]')
    await name.setValue(one)
    expect(wrapper.get('[data-testid=counter]').text()).toBe(`${count}/${max}`)
    // Over the limit the field keeps its first characters, each whole.
    await name.setValue(one.repeat(max + 1))
    expect(wrapper.get('[data-testid=counter]').text()).toBe(`${max}/${max}`)
    expect((name.element as HTMLInputElement).value).toBe(one.repeat(max / count))
  })
})

describe('a name taken elsewhere', () => {
  it('is free for a group of another category and for the edited record itself', async () => {
    wrapper = mount(GroupModal, { props: { defaultCategoryId: 'c2' }, ...withTexts() })
    await wrapper.get('[data-testid=name]').setValue('work')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')?.[0]?.[0]).toMatchObject({ name: 'work', category_id: 'c2' })
    wrapper.unmount()

    wrapper = mount(GroupModal, { props: { group: group('g1', { name: 'Work', category_id: 'c1' }) }, ...withTexts() })
    await wrapper.get('[data-testid=name]').setValue('WORK')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')?.[0]?.[0]).toMatchObject({ name: 'WORK', category_id: 'c1' })
    wrapper.unmount()

    wrapper = mount(CategoryModal, { props: { category: category('c1', { name: 'Work' }) }, ...withTexts() })
    await wrapper.get('[data-testid=name]').setValue(' work ')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')?.[0]?.[0]).toMatchObject({ name: 'work' })
  })
})
