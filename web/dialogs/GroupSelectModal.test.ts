import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { category, group, phrase, scriptedStore, withTexts } from '../stores/scriptedStore.testkit'
import GroupSelectModal from './GroupSelectModal.vue'

const scripted = vi.hoisted(() => ({ store: null as unknown }))
vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))
vi.mock('../stores/library', () => ({ useLibraryStore: () => scripted.store }))

let wrapper: VueWrapper
const field = () => wrapper.get('[data-testid=target]')
const labels = () => wrapper.findAll('[data-testid=group-option]').map((o) => o.text())
const highlighted = () => wrapper.findAll('[data-testid=group-option]').findIndex((o) => o.classes('bg-blue-500'))
const submit = () => wrapper.get('[data-testid=submit]')

async function open(groupId = 'g1', props: Record<string, unknown> = {}) {
  wrapper = mount(GroupSelectModal, {
    props: { phrase: phrase('p1', { group_id: groupId }), ...props },
    attachTo: document.body,
    ...withTexts(),
  })
  await flushPromises()
  return wrapper
}

beforeEach(() => {
  vi.useFakeTimers()
  scripted.store = scriptedStore({
    isLoggedIn: true,
    categories: [category('c1', { name: 'Work' })],
    groups: [
      group('g1', { name: 'Mine', category_id: 'c1' }),
      group('g2', { name: 'Replies', category_id: 'c1' }),
      group('g3', { name: 'Loose', category_id: null }),
      group('g4', { name: 'Orphan', category_id: 'gone' }),
    ],
  })
})
afterEach(() => {
  wrapper?.unmount()
  vi.useRealTimers()
})

describe('GroupSelectModal candidates and filter', () => {
  it('focuses its field at once and lists every other group by its label, in the library order', async () => {
    await open()
    expect(document.activeElement).toBe(field().element)
    expect(labels()).toEqual(['Default Category - Loose', 'Work - Replies', 'Default Category - Orphan'])
  })

  it.each([
    { role: 'viewer', signedIn: true, shown: ['Default Category - Loose'] },
    { role: 'editor', signedIn: true, shown: ['Default Category - Loose', 'Team - Shared'] },
    { role: 'editor', signedIn: false, shown: [] },
  ])('a category shared as $role offers $shown, signed in $signedIn', async ({ role, signedIn, shown }) => {
    scripted.store = scriptedStore({
      isLoggedIn: signedIn,
      categories: [category('c2', { name: 'Team', source: 'shared', role })],
      groups: [group('g1'), group('g5', { name: 'Shared', category_id: 'c2' }), group('g3', { name: 'Loose' })],
    })
    await open()
    expect(labels()).toEqual(shown)
  })

  it("tells that a typed name is a view-only group's, and offers no new group of that name", async () => {
    scripted.store = scriptedStore({
      isLoggedIn: true,
      categories: [category('c2', { name: 'Team', source: 'shared', role: 'viewer' })],
      groups: [group('g1'), group('g5', { name: 'Shared', category_id: 'c2' }), group('g3', { name: 'Loose' })],
    })
    await open()
    await field().setValue('SHARED')
    expect(wrapper.get('[data-testid=view-only-group]').text()).toBe(
      'You can only view “Shared”: choose a group you can edit.',
    )
    expect(wrapper.find('[data-testid=create-group]').exists()).toBe(false)
    await field().setValue('Shared copy')
    expect(wrapper.find('[data-testid=view-only-group]').exists()).toBe(false)
    expect(wrapper.find('[data-testid=create-group]').exists()).toBe(true)
  })

  it.each([
    { typed: 'work', shown: ['Work - Replies'] },
    { typed: 'DEFAULT', shown: ['Default Category - Loose', 'Default Category - Orphan'] },
    { typed: 'orph', shown: ['Default Category - Orphan'] },
    { typed: '   ', shown: ['Default Category - Loose', 'Work - Replies', 'Default Category - Orphan'] },
    { typed: 'nothing', shown: [] },
  ])('"$typed" shows $shown', async ({ typed, shown }) => {
    await open()
    await field().setValue(typed)
    expect(labels()).toEqual(shown)
    // Either the list or the line that offers a new group, never an empty field alone.
    expect(wrapper.find('[data-testid=no-group]').exists()).toBe(shown.length === 0)
  })

  it('a phrase in the only group has no candidates; typed text offers the link at once', async () => {
    ;(scripted.store as { groups: unknown[] }).groups = [group('g1')]
    await open()
    await field().setValue('Fresh ')
    expect(wrapper.find('[data-testid=group-list]').exists()).toBe(false)
    expect(wrapper.get('[data-testid=no-group]').text()).toContain('No matching groups found.')
    await field().trigger('blur')
    await vi.advanceTimersByTimeAsync(150)
    expect(wrapper.get('[data-testid=no-group]').text()).toContain('No matching groups found.')
    await wrapper.get('[data-testid=create-group]').trigger('click')
    expect(wrapper.emitted('create-group')).toEqual([['Fresh']])
  })

  it('blanks only offer a link that names an empty group', async () => {
    await open()
    await field().setValue('  ')
    await field().trigger('blur')
    await vi.advanceTimersByTimeAsync(150)
    await wrapper.get('[data-testid=create-group]').trigger('click')
    expect(wrapper.emitted('create-group')).toEqual([['']])
  })
})

describe('GroupSelectModal keys and choice', () => {
  it.each([
    { keys: ['ArrowDown'], highlight: 0 },
    { keys: ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown'], highlight: 2 },
    { keys: ['ArrowUp'], highlight: -1 },
    { keys: ['ArrowDown', 'ArrowUp', 'ArrowUp'], highlight: -1 },
  ])('$keys clamps the highlight at $highlight', async ({ keys, highlight }) => {
    await open()
    for (const key of keys) await field().trigger('keydown', { key })
    expect(highlighted()).toBe(highlight)
  })

  it('Return chooses the highlighted entry, the mark shows and a typed character drops the choice', async () => {
    await open()
    await field().trigger('keydown', { key: 'Enter' })
    expect(submit().attributes('disabled')).toBeDefined()
    await field().trigger('keydown', { key: 'ArrowDown' })
    await field().trigger('keydown', { key: 'ArrowDown' })
    await field().trigger('keydown', { key: 'Enter' })
    expect((field().element as HTMLInputElement).value).toBe('Work - Replies')
    expect(wrapper.find('[data-testid=chosen-mark]').exists()).toBe(true)
    expect(submit().attributes('disabled')).toBeUndefined()
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('move')).toEqual([[{ phraseId: 'p1', targetGroupId: 'g2', targetGroupName: 'Replies' }]])
    await field().setValue('Work - Repliesx')
    expect(submit().attributes('disabled')).toBeDefined()
    expect(wrapper.find('[data-testid=chosen-mark]').exists()).toBe(false)
  })

  it('a mouse press on an entry chooses it and keeps the focus', async () => {
    await open()
    await wrapper.findAll('[data-testid=group-option]')[1].trigger('mousedown')
    expect(document.activeElement).toBe(field().element)
    expect((field().element as HTMLInputElement).value).toBe('Work - Replies')
    expect(wrapper.find('[data-testid=group-list]').exists()).toBe(false)
  })

  it('a new phrase empties the field and drops the choice; the title and action text apply', async () => {
    await open('g1', { title: 'Copy where?', actionText: 'Copy' })
    expect(wrapper.text()).toContain('Copy where?')
    expect(submit().text()).toBe('Copy')
    await field().trigger('keydown', { key: 'ArrowDown' })
    await field().trigger('keydown', { key: 'Enter' })
    await wrapper.setProps({ phrase: phrase('p2', { group_id: 'g2' }) })
    expect((field().element as HTMLInputElement).value).toBe('')
    expect(submit().attributes('disabled')).toBeDefined()
  })

  it('falls back to the default title and action text', async () => {
    await open()
    expect(wrapper.text()).toContain('Select Target Group')
    expect(submit().text()).toBe('Move to Group')
  })
})
