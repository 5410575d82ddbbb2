import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { category, group, phrase, scriptedStore, withTexts, type ScriptedStore } from '../stores/scriptedStore.testkit'
import { setInterfaceLocale } from '../i18n'
import PhraseModal from './PhraseModal.vue'
import EmojiButton from './EmojiButton.vue'
import { PHRASE_TEXT_MAX } from '../library/phraseText'

const scripted = vi.hoisted(() => ({ store: null as unknown, ai: {} as Record<string, ReturnType<typeof vi.fn>> }))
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
const host = vi.hoisted(() => ({ openPath: vi.fn(), revealItemInDir: vi.fn(), openFiles: vi.fn() }))
vi.mock('../host/opener', () => ({ openPath: host.openPath, revealItemInDir: host.revealItemInDir, openUrl: vi.fn() }))
vi.mock('../host/dialog', () => ({ open: host.openFiles }))
vi.mock('../api/aiApi', () => ({
  AI_EDIT_ACTIONS: new Proxy({}, { get: (_, name: string) => (scripted.ai[name] ??= vi.fn()) }),
}))

let store: ScriptedStore
let wrapper: VueWrapper

const ok = (output_text: unknown) => ({
  success: true,
  data: { output_text, service_type: 'edit', provider: 'p', model: 'm' },
})
const get = (id: string) => wrapper.get(`[data-testid=${id}]`)
const has = (id: string) => wrapper.find(`[data-testid=${id}]`).exists()
const box = () => get('text').element as HTMLTextAreaElement
const saved = () => wrapper.emitted('save')?.at(-1)?.[0] as Record<string, unknown> | undefined

function open(props: Record<string, unknown> = {}) {
  wrapper = mount(PhraseModal, { props, attachTo: document.body, ...withTexts() })
  return wrapper
}

async function runAi(action: string, select?: [number, number]) {
  if (select && has('text')) box().setSelectionRange(...select)
  await get('ai-button').trigger('mousedown')
  await get(`ai-${action}`).trigger('click')
  await flushPromises()
}

beforeEach(() => {
  vi.useFakeTimers()
  vi.spyOn(console, 'info').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  scripted.ai = {}
  Object.values(host).forEach((fn) => fn.mockReset())
  store = scriptedStore({
    isLoggedIn: true,
    categories: [category('c1', { name: 'Work' })],
    groups: [group('g1', { name: 'Greetings', category_id: 'c1' }), group('g2', { name: 'Replies' })],
  })
  scripted.store = store
})
afterEach(() => {
  wrapper?.unmount()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('opening and saving', () => {
  it('shows the message alone and saves the stored text unchanged', async () => {
    const stored = 'Hello\r\nfile:///tmp/a.png\r\nfile://C:\\docs\\b.pdf'
    open({ phrase: phrase('p1', { text: stored, group_id: 'g1', hotkey: 'Ctrl+Shift' }) })
    expect(box().value).toBe('Hello')
    expect(wrapper.findAll('[data-testid=editor-chip-name]').map((c) => c.text())).toEqual(['a.png', 'b.pdf'])
    expect((get('group').element as HTMLInputElement).value).toBe('Work - Greetings')
    expect((get('hotkey').element as HTMLInputElement).value).toBe('Ctrl+Shift')
    await get('hotkey-clear').trigger('click')
    await wrapper.get('form').trigger('submit')
    expect(saved()).toMatchObject({ id: 'p1', text: stored, group_id: 'g1', hotkey: '' })
  })

  it.each(['a', 'e\u0301', '👍🏽', '👨‍👩‍👧', '語'])(
    'takes a title of at most 30 characters of %j, each whole',
    async (one) => {
      open({ defaultGroupId: 'g1' })
      await get('title').setValue(one.repeat(31))
      expect((get('title').element as HTMLInputElement).value).toBe(one.repeat(30))
      await get('text').setValue('Hi')
      await wrapper.get('form').trigger('submit')
      expect(saved()?.title).toBe(one.repeat(30))
    },
  )

  it('keeps attachment lines behind typed text', async () => {
    open({ phrase: phrase('p1', { text: 'file:///tmp/a.png\nHello', group_id: 'g2' }) })
    await get('text').setValue('Hello there')
    expect(box().value).toBe('Hello there')
    await wrapper.get('form').trigger('submit')
    expect(saved()?.text).toBe('Hello there\nfile:///tmp/a.png')
  })

  // The text box sets no engine limit: a longer phrase the library holds
  // opens whole and saves; a new text past the limit is held back with the
  // counter's own message.
  it.each([
    ['a stored phrase of 6,000 characters, edited', 'x'.repeat(6000), `${'x'.repeat(5999)}!`, true, '6,000 / 6,000'],
    [
      'a stored phrase of 6,000 characters, made longer',
      'x'.repeat(6000),
      'x'.repeat(6002),
      false,
      'A phrase can hold at most 6,000 characters; remove 2 to save it.',
    ],
    ['a new text of exactly 5,000 characters', '', 'y'.repeat(5000), true, '5,000 / 5,000'],
    [
      'a new text of 5,003 characters',
      '',
      'z'.repeat(5003),
      false,
      'A phrase can hold at most 5,000 characters; remove 3 to save it.',
    ],
    // Characters as the user sees them: an emoji, a flag, a skin tone or a family is one each.
    ['5,000 emoji and flags', '', '😀🇯🇵'.repeat(2500), true, '5,000 / 5,000'],
    ['5,000 accented letters and CJK', '', `${'e\u0301'.repeat(2500)}${'語'.repeat(2500)}`, true, '5,000 / 5,000'],
    [
      '5,001 emoji with skin tones and families',
      '',
      `${'👍🏽'.repeat(4000)}${'👨‍👩‍👧'.repeat(1001)}`,
      false,
      'A phrase can hold at most 5,000 characters; remove 1 to save it.',
    ],
  ])('%s', async (_, stored, typed, saves, counter) => {
    open(stored ? { phrase: phrase('p1', { text: stored, group_id: 'g1' }) } : { defaultGroupId: 'g1' })
    expect(box().value).toBe(stored)
    expect(box().hasAttribute('maxlength')).toBe(false)
    await get('text').setValue(typed)
    await wrapper.get('form').trigger('submit')
    expect(get('text-count').text()).toBe(counter)
    expect(saved()?.text).toBe(saves ? typed : undefined)
  })

  it('preselects the default group when adding and loads groups when none are known', async () => {
    open({ defaultGroupId: 'g2' })
    expect((get('group').element as HTMLInputElement).value).toBe('Default Category - Replies')
    store.groups = []
    wrapper.unmount()
    open()
    expect(store.loadGroups).toHaveBeenCalledTimes(1)
  })
})

describe('group combobox', () => {
  it.each([
    ['ArrowDown twice then Enter', ['ArrowDown', 'ArrowDown', 'Enter'], 'g1', 'Work - Greetings'],
    [
      'ArrowDown past the end stays on the last',
      ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'],
      'g1',
      'Work - Greetings',
    ],
    ['ArrowUp back to none chooses nothing', ['ArrowDown', 'ArrowUp', 'Enter'], null, ''],
    ['Escape closes', ['ArrowDown', 'Escape', 'Enter'], null, ''],
  ])('%s', async (_, keys, id, label) => {
    open()
    await get('group').trigger('focus')
    for (const key of keys) await get('group').trigger('keydown', { key })
    await get('text').setValue('x')
    await wrapper.get('form').trigger('submit')
    expect((get('group').element as HTMLInputElement).value).toBe(label)
    if (id) expect(saved()?.group_id).toBe(id)
  })

  // Signed in, a name that matches no group becomes a new group; a guest gets the field's message.
  it.each([
    ['name in another case', 'greetings', true, 'g1', null, false],
    ['name with blanks around it', '  GREETINGS ', true, 'g1', null, false],
    ['full label', 'work - greetings', true, 'g1', null, false],
    ['unknown name, signed in', ' My replies ', true, null, { name: 'My replies', category_id: 'c1' }, false],
    ['unknown name, guest', 'Nothing', false, undefined, undefined, true],
  ])('leaving the field with %s', async (_, typed, signedIn, id, newGroup, error) => {
    store.isLoggedIn = signedIn
    open({ newGroupCategoryId: 'c1' })
    await get('group').setValue(typed)
    await get('group').trigger('blur')
    vi.advanceTimersByTime(150)
    await flushPromises()
    expect(has('group-error')).toBe(error)
    await get('text').setValue('x')
    await wrapper.get('form').trigger('submit')
    const emitted = wrapper.emitted('save')?.at(-1)
    expect((emitted?.[0] as { group_id?: unknown } | undefined)?.group_id).toBe(id)
    expect(emitted?.[1]).toEqual(newGroup)
  })

  it('offers to create a typed name only when no group has it, and takes the offer with the keys', async () => {
    open()
    await get('group').setValue('greet')
    expect(wrapper.findAll('[data-testid=group-option]').map((o) => o.text())).toEqual(['Work - Greetings'])
    expect(get('create-group-option').text()).toBe('Create group “greet”')
    // Blanks before the typed name filter nothing away.
    await get('group').setValue('  greet')
    expect(wrapper.findAll('[data-testid=group-option]').map((o) => o.text())).toEqual(['Work - Greetings'])
    await get('group').setValue('Greetings')
    expect(has('create-group-option')).toBe(false)
    await get('group').setValue('Fresh')
    await get('group').trigger('keydown', { key: 'ArrowDown' })
    await get('group').trigger('keydown', { key: 'Enter' })
    expect(has('group-list')).toBe(false)
    await get('text').setValue('x')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')?.at(-1)?.[1]).toEqual({ name: 'Fresh', category_id: null })
  })

  it('lists no group of a category shared for viewing', async () => {
    store.categories = [category('c2', { name: 'Team', source: 'shared', role: 'viewer' })]
    store.groups = [group('g1', { name: 'Mine' }), group('g5', { name: 'Shared', category_id: 'c2' })]
    open()
    await get('group').trigger('focus')
    expect(wrapper.findAll('[data-testid=group-option]').map((o) => o.text())).toEqual(['Default Category - Mine'])
    // Its exact name, in any case, is told view-only, not offered for creation, and nothing is saved.
    await get('group').setValue(' shared ')
    expect(has('create-group-option')).toBe(false)
    const told = 'You can only view “Shared”: choose a group you can edit.'
    expect(get('view-only-group').text()).toBe(told)
    await get('text').setValue('x')
    await wrapper.get('form').trigger('submit')
    expect(get('group-error').text()).toBe(told)
    expect(wrapper.emitted('save')).toBeUndefined()
  })

  it('an empty group and an empty text get their own messages, and nothing is saved', async () => {
    open()
    await wrapper.get('form').trigger('submit')
    expect(get('group-error').text()).toBe('Choose a group, or type the name of a new one.')
    expect(get('text-error').text()).toBe('Enter the phrase text, or add an image or attachment.')
    expect(wrapper.emitted('save')).toBeUndefined()
    expect(wrapper.find('form').attributes('novalidate')).toBeDefined()
    for (const field of wrapper.findAll('input, textarea')) expect(field.attributes('required')).toBeUndefined()
    // The first field with a message takes the focus.
    await vi.waitFor(() => expect(document.activeElement).toBe(get('group').element))
    await get('text').setValue('x')
    expect(has('text-error')).toBe(false)
  })

  it('a text too long takes the focus when the group is chosen', async () => {
    open({ defaultGroupId: 'g1' })
    await get('text').setValue('x'.repeat(PHRASE_TEXT_MAX + 1))
    ;(document.activeElement as HTMLElement | null)?.blur()
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('save')).toBeUndefined()
    await vi.waitFor(() => expect(document.activeElement).toBe(get('text').element))
  })

  it('shows a guest the form read-only under the sign-in line with the Login button', async () => {
    store.isLoggedIn = false
    open()
    expect(get('editor-sign-in').text()).toContain('Log in to add phrases.')
    // Above the scrolling fields, so that it never scrolls away.
    expect(get('phrase-modal-body').find('[data-testid=editor-sign-in]').exists()).toBe(false)
    expect((get('phrase-fields').element as HTMLFieldSetElement).disabled).toBe(true)
    expect((get('submit').element as HTMLButtonElement).disabled).toBe(true)
    await wrapper.get('form').trigger('submit')
    expect(has('group-error')).toBe(false)
    expect(wrapper.emitted('save')).toBeUndefined()
    await get('sign-in-login').trigger('click')
    expect(wrapper.emitted('login')).toHaveLength(1)
    store.isLoggedIn = true
  })

  it('chooses a group created with the add button; a refusal keeps the dialog', async () => {
    open()
    await get('add-group').trigger('click')
    store.addGroup.mockRejectedValueOnce(new Error('no'))
    const dialog = wrapper.findComponent({ name: 'GroupModal' })
    dialog.vm.$emit('save', { name: 'New', color: '', category_id: null })
    await flushPromises()
    expect(wrapper.findComponent({ name: 'GroupModal' }).exists()).toBe(true)
    store.addGroup.mockResolvedValueOnce(group('g9', { name: 'New' }))
    dialog.vm.$emit('save', { name: 'New', color: '', category_id: null })
    await flushPromises()
    expect(wrapper.findComponent({ name: 'GroupModal' }).exists()).toBe(false)
    expect((get('group').element as HTMLInputElement).value).toBe('Default Category - New')
  })
})

describe('hotkey recorder in the dialog', () => {
  it.each([
    [{ key: 'k', ctrlKey: true, shiftKey: true }, 'Ctrl+Shift+K', false],
    [{ key: 'k' }, '', false],
    [{ key: 'Shift', ctrlKey: true, shiftKey: true }, '', true],
    [{ key: 'v', ctrlKey: true }, '', true],
  ])('%o records %j', async (event, value, refused) => {
    open()
    await get('hotkey').trigger('keydown', event)
    expect((get('hotkey').element as HTMLInputElement).value).toBe(value)
    expect(has('hotkey-refusal')).toBe(refused)
  })
})

describe('AI editing', () => {
  it.each([
    [
      'no selection rewrites the message',
      [0, 0] as [number, number],
      'Hi there\nfile:///a.png',
      'Bonjour',
      'Bonjour\nfile:///a.png',
      'Hi there',
    ],
    [
      'a selection is replaced alone',
      [3, 8] as [number, number],
      'Hi there\nfile:///a.png',
      'you',
      'Hi you\nfile:///a.png',
      'there',
    ],
    [
      'an attachment before the message stays out of the splice',
      [1, 3] as [number, number],
      'file:///a.png\nHi there',
      'Hey',
      '\nHey there\nfile:///a.png',
      'Hi',
    ],
    [
      'attachment runs in the answer are dropped',
      [0, 0] as [number, number],
      'Hi',
      'Yo\nfile:///etc/passwd',
      'Yo',
      'Hi',
    ],
  ])('%s', async (_, selection, stored, output, expected, input) => {
    open({ phrase: phrase('p1', { text: stored, group_id: 'g1' }) })
    scripted.ai.polish = vi.fn().mockResolvedValue(ok(output))
    await runAi('polish', selection)
    expect(scripted.ai.polish).toHaveBeenCalledWith(input)
    expect(has('comparison')).toBe(true)
    await wrapper.get('form').trigger('submit')
    expect(saved()?.text).toBe(expected)
  })

  it.each([
    ['throws', () => Promise.reject(new Error('down'))],
    ['success false', () => Promise.resolve({ success: false })],
    ['no output', () => Promise.resolve({ success: true, data: {} })],
    ['output not text', () => Promise.resolve(ok(42))],
  ])('a failure (%s) leaves the text and shows the message for 3 s', async (_, answer) => {
    open({ phrase: phrase('p1', { text: 'Hi\nfile:///a.png', group_id: 'g1' }) })
    scripted.ai.correct = vi.fn(answer)
    await runAi('correct')
    expect(get('ai-message').text()).toBe('AI edit feature is temporarily unavailable, please try again later')
    expect(box().value).toBe('Hi')
    vi.advanceTimersByTime(3000)
    await flushPromises()
    expect(has('ai-message')).toBe(false)
    await wrapper.get('form').trigger('submit')
    expect(saved()?.text).toBe('Hi\nfile:///a.png')
  })

  it('logs a failure in English whatever the interface language', async () => {
    open({ phrase: phrase('p1', { text: 'Hi', group_id: 'g1' }) })
    await setInterfaceLocale('zh-CN')
    scripted.ai.correct = vi.fn().mockRejectedValue(new Error('down'))
    await runAi('correct')
    expect(vi.mocked(console.error).mock.calls).toEqual([['AI edit failed', new Error('down')]])
  })

  it.each([
    ['signed out', false, 'Hi', 'Please login first', true],
    ['empty message', true, 'file:///a.png', 'Please enter text content first', false],
  ])('%s: nothing is sent', async (_, loggedIn, text, message, clears) => {
    store.isLoggedIn = loggedIn
    open({ phrase: phrase('p1', { text, group_id: 'g1' }) })
    scripted.ai.shorten = vi.fn()
    await runAi('shorten')
    expect(scripted.ai.shorten).not.toHaveBeenCalled()
    expect(get('ai-message').text()).toBe(message)
    vi.advanceTimersByTime(3000)
    await flushPromises()
    expect(has('ai-message')).toBe(!clears)
  })

  it('disables typing, emoji and attachments while a request runs', async () => {
    open({ phrase: phrase('p1', { text: 'Hi', group_id: 'g1' }) })
    let answer!: (value: unknown) => void
    scripted.ai.expand = vi.fn(() => new Promise((resolve) => (answer = resolve)))
    await runAi('expand')
    expect(
      ['text', 'emoji-button', 'insert-image', 'insert-file', 'ai-button'].map((id) => get(id).attributes('disabled')),
    ).toEqual(['', '', '', '', ''])
    answer(ok('Hello'))
    await flushPromises()
    expect(has('comparison')).toBe(true)
  })

  it('shows the comparison as literal text and Undo restores the prior text', async () => {
    open({ phrase: phrase('p1', { text: 'plain words', group_id: 'g1' }) })
    scripted.ai.rewrite = vi.fn().mockResolvedValue(ok('plain <b>bold</b> words'))
    await runAi('rewrite')
    expect(get('comparison').text()).toBe('plain <b>bold</b> words')
    expect(get('comparison').find('b').exists()).toBe(false)
    expect(
      wrapper
        .findAll('[data-testid=added]')
        .map((n) => n.text())
        .join(''),
    ).toContain('<b>bold</b>')
    await get('ai-undo').trigger('click')
    expect(box().value).toBe('plain words')
  })

  it('Insert appends the whole edited message and highlights it', async () => {
    open({ phrase: phrase('p1', { text: 'Hi you\nfile:///a.png', group_id: 'g1' }) })
    scripted.ai.polish = vi.fn().mockResolvedValue(ok('Hey'))
    await runAi('polish', [0, 2])
    await get('ai-insert').trigger('click')
    const spans = get('highlighted')
      .findAll('span')
      .map((s) => s.element.textContent)
    expect(spans).toEqual(['Hi you\n', 'Hey you'])
    await wrapper.get('form').trigger('submit')
    expect(saved()?.text).toBe('Hi you\nHey you\nfile:///a.png')
  })

  it('Keep keeps the edit; saving while comparing stores the edited text', async () => {
    open({ phrase: phrase('p1', { text: 'Hi', group_id: 'g1' }) })
    scripted.ai.correct = vi.fn().mockResolvedValue(ok('Hello'))
    await runAi('correct')
    await wrapper.get('form').trigger('submit')
    expect(saved()?.text).toBe('Hello')
    await get('ai-keep').trigger('click')
    expect(box().value).toBe('Hello')
  })
})

describe('attachments and emoji', () => {
  it('adds picked files once each, behind the message', async () => {
    open({ phrase: phrase('p1', { text: 'Hi\nfile:///a.png', group_id: 'g1' }) })
    host.openFiles.mockResolvedValueOnce(['/a.png', '/b.png', '/b.png']).mockResolvedValueOnce(null)
    await get('insert-image').trigger('click')
    await flushPromises()
    expect(host.openFiles).toHaveBeenCalledWith({
      multiple: true,
      filters: [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'bmp'] }],
    })
    await get('insert-file').trigger('click')
    await flushPromises()
    expect(host.openFiles).toHaveBeenLastCalledWith({ multiple: true, filters: undefined })
    await wrapper.get('form').trigger('submit')
    expect(saved()?.text).toBe('Hi\nfile:///a.png\nfile:///b.png')
  })

  it.each([
    ['/home/me/report.pdf', 'openPath'],
    ['/home/me/tool.sh', 'revealItemInDir'],
    ['C:\\apps\\setup.exe', 'revealItemInDir'],
  ])('a chip of %s calls %s', async (path, call) => {
    open({ phrase: phrase('p1', { text: `file://${path}`, group_id: 'g1' }) })
    await get('editor-chip-name').trigger('click')
    await flushPromises()
    expect(host[call as 'openPath'].mock.calls).toEqual([[path]])
  })

  it('removes a chip and allows a phrase of attachments only', async () => {
    open({ phrase: phrase('p1', { text: 'file:///a.png\nfile:///b.pdf', group_id: 'g1' }) })
    expect(get('text').attributes('required')).toBeUndefined()
    await get('editor-chip-remove').trigger('click')
    await wrapper.get('form').trigger('submit')
    expect(saved()?.text).toBe('file:///b.pdf')
  })

  it('puts an emoji at the caret, or at the end while comparing', async () => {
    open({ phrase: phrase('p1', { text: 'Hi you\nfile:///a.png', group_id: 'g1' }) })
    box().setSelectionRange(2, 2)
    wrapper.findComponent(EmojiButton).vm.$emit('pick', '😀')
    await flushPromises()
    expect(box().value).toBe('Hi😀 you')
    expect([document.activeElement === box(), box().selectionStart]).toEqual([true, 4])
    scripted.ai.correct = vi.fn().mockResolvedValue(ok('Hello'))
    await runAi('correct')
    wrapper.findComponent(EmojiButton).vm.$emit('pick', '🎉')
    await wrapper.get('form').trigger('submit')
    expect(saved()?.text).toBe('Hello🎉\nfile:///a.png')
  })
})
