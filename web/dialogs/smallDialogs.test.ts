import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { category, scriptedStore, withTexts } from '../stores/scriptedStore.testkit'
import CategoryModal from './CategoryModal.vue'
import ConfirmModal from './ConfirmModal.vue'
import GroupModal from './GroupModal.vue'
import PaletteColorPicker from '../phraseEditor/PaletteColorPicker.vue'

const scripted = vi.hoisted(() => ({ store: null as unknown }))
vi.mock('../stores/library', () => ({ useLibraryStore: () => scripted.store }))
vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))

let wrapper: VueWrapper
beforeEach(() => (scripted.store = scriptedStore({ isLoggedIn: true })))
afterEach(() => wrapper?.unmount())

describe('ConfirmModal', () => {
  it.each([
    { confirmText: '', cancelText: '', shown: ['Cancel', 'Confirm'] },
    { confirmText: undefined, cancelText: undefined, shown: ['Cancel', 'Confirm'] },
    { confirmText: 'Delete', cancelText: 'Keep', shown: ['Keep', 'Delete'] },
  ])('buttons with "$confirmText"/"$cancelText"', async ({ confirmText, cancelText, shown }) => {
    wrapper = mount(ConfirmModal, { props: { title: 'T', message: 'M', confirmText, cancelText }, ...withTexts() })
    expect(wrapper.findAll('button').map((b) => b.text())).toEqual(shown)
    await wrapper.get('[data-testid=confirm]').trigger('click')
    await wrapper.get('[data-testid=cancel]').trigger('click')
    expect(Object.keys(wrapper.emitted())).toEqual(expect.arrayContaining(['confirm', 'cancel']))
  })

  it('sends nothing for a click on the layer or Escape', async () => {
    wrapper = mount(ConfirmModal, { props: { title: 'T', message: 'M' }, ...withTexts() })
    await wrapper.get('[role=dialog]').trigger('click')
    await wrapper.get('[role=dialog]').trigger('keydown', { key: 'Escape' })
    await wrapper.get('[data-testid=confirm]').trigger('keydown', { key: 'Escape' })
    expect(wrapper.emitted('cancel')).toBeUndefined()
    expect(wrapper.emitted('confirm')).toBeUndefined()
  })

  it('shows markup in its texts literally', () => {
    wrapper = mount(ConfirmModal, { props: { title: '<b>t</b>', message: '<img src=x onerror=1>' }, ...withTexts() })
    expect(wrapper.get('[data-testid=title]').text()).toBe('<b>t</b>')
    expect(wrapper.find('img').exists()).toBe(false)
  })
})

// The library takes no change from a guest: both dialogs say so and offer the sign-in.
describe.each([
  { dialog: CategoryModal, line: 'Log in to add categories.' },
  { dialog: GroupModal, line: 'Log in to add groups.' },
])('$dialog.__name opened by a guest', ({ dialog, line }) => {
  it('is read-only under the sign-in line, sends nothing and asks for the sign-in', async () => {
    ;(scripted.store as { isLoggedIn: boolean }).isLoggedIn = false
    wrapper = mount(dialog, { attachTo: document.body, ...withTexts() })
    expect(wrapper.get('[data-testid=sign-in-text]').text()).toBe(line)
    expect(wrapper.get('fieldset').attributes()).toHaveProperty('disabled')
    expect((wrapper.get('[data-testid=submit]').element as HTMLButtonElement).disabled).toBe(true)
    await wrapper.get('[data-testid=name]').setValue('Team')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')).toBeUndefined()
    await wrapper.get('[data-testid=sign-in-login]').trigger('click')
    expect(wrapper.emitted('login')).toHaveLength(1)
  })

  it('shows a signed-in user no sign-in line', () => {
    wrapper = mount(dialog, { attachTo: document.body, ...withTexts() })
    expect(wrapper.find('[data-testid=editor-sign-in]').exists()).toBe(false)
    expect(wrapper.get('fieldset').attributes()).not.toHaveProperty('disabled')
  })
})

describe('CategoryModal', () => {
  it('puts the focus in the name field when it opens', () => {
    wrapper = mount(CategoryModal, { attachTo: document.body, ...withTexts() })
    expect(document.activeElement).toBe(wrapper.get('[data-testid=name]').element)
  })

  it('adds: empty form, counter to 20, empty name refused', async () => {
    wrapper = mount(CategoryModal, { ...withTexts() })
    expect(wrapper.text()).toContain('Create Category')
    const name = wrapper.get('[data-testid=name]')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')).toBeUndefined()
    await name.setValue('Team')
    expect(wrapper.get('[data-testid=counter]').text()).toBe('4/20')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')).toEqual([[{ name: 'Team', color: '' }]])
  })

  it('edits: filled from the record, emptied when it becomes null', async () => {
    wrapper = mount(CategoryModal, {
      props: { category: category('c1', { name: 'Old', color: '#fff' }) },
      ...withTexts(),
    })
    expect(wrapper.text()).toContain('Edit Category')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')).toEqual([[{ name: 'Old', color: '#fff' }]])
    await wrapper.setProps({ category: null })
    expect((wrapper.get('[data-testid=name]').element as HTMLInputElement).value).toBe('')
    await wrapper.get('[data-testid=cancel]').trigger('click')
    expect(wrapper.emitted('close')).toHaveLength(1)
  })
})

describe('PaletteColorPicker', () => {
  const mountPicker = (props: Record<string, unknown>) =>
    (wrapper = mount(PaletteColorPicker, { props, attachTo: document.body }))
  const marked = () =>
    wrapper
      .findAll('[data-testid=square]')
      .filter((s) => s.text() === '✓')
      .map((s) => s.attributes('title'))

  it.each([
    { modelValue: '#3B82F6', marked: ['#3B82F6'] },
    { modelValue: '#3b82f6', marked: [] },
    { modelValue: '', marked: [] },
  ])('marks $marked for "$modelValue"', async ({ modelValue, marked: expected }) => {
    mountPicker({ modelValue })
    await wrapper.get('[data-testid=swatch]').trigger('click')
    expect(marked()).toEqual(expected)
  })

  it('shows the default colour while empty and emits the palette spelling, then closes', async () => {
    mountPicker({ modelValue: '' })
    expect(wrapper.get('[data-testid=swatch]').attributes('style')).toContain('#3b82f6')
    await wrapper.get('[data-testid=swatch]').trigger('click')
    await wrapper.findAll('[data-testid=square]')[7].trigger('click')
    expect(wrapper.emitted('update:modelValue')).toEqual([['#EB144C']])
    expect(wrapper.emitted('change')).toEqual([['#EB144C']])
    expect(wrapper.find('[data-testid=panel]').exists()).toBe(false)
  })

  it('a click outside closes the panel; a disabled picker never opens', async () => {
    mountPicker({ modelValue: '' })
    await wrapper.get('[data-testid=swatch]').trigger('click')
    document.body.click()
    await wrapper.vm.$nextTick()
    expect(wrapper.find('[data-testid=panel]').exists()).toBe(false)
    await wrapper.setProps({ disabled: true })
    await wrapper.get('[data-testid=swatch]').trigger('click')
    expect(wrapper.find('[data-testid=panel]').exists()).toBe(false)
  })
})
