import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { i18n } from '../i18n'
import { category, withTexts } from '../stores/scriptedStore.testkit'
import JoinShareModal from './JoinShareModal.vue'
import MembersModal from './MembersModal.vue'
import ShareCodeModal from './ShareCodeModal.vue'
import { memberControls } from './memberRows'
import { cleanShareCode, expiryLine } from './shareCodeText'
import { useSharing } from './useSharing'
import { loginRequired } from '../library/guestRefusal'

const scripted = vi.hoisted(() => ({ store: {} as Record<string, ReturnType<typeof vi.fn>> }))
vi.mock('../stores/library', () => ({ useLibraryStore: () => scripted.store }))
// The service requests, answered by the test's scripted store.
vi.mock('./shareRequests', () => {
  const request =
    (name: string) =>
    (...args: unknown[]) =>
      (scripted.store[name] as (...a: unknown[]) => unknown)(...args)
  return Object.fromEntries(
    ['createShareCode', 'getShareCode', 'verifyShareCode', 'joinByShareCode'].map((name) => [name, request(name)]),
  )
})

const t = (key: string, values?: Record<string, unknown>, plural?: number) =>
  plural === undefined ? i18n.global.t(key, values ?? {}) : i18n.global.t(key, values ?? {}, plural)
const NOW = Date.parse('2026-01-01T10:00:00Z')
const member = (role: string, fields: Record<string, unknown> = {}) => ({
  user_id: `u-${role}`,
  user_name: `Name ${role}`,
  user_email: `${role}@x`,
  user_avatar: '',
  role,
  ...fields,
})
let wrapper: VueWrapper

beforeEach(() => {
  withTexts()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  scripted.store = {}
})
afterEach(() => {
  wrapper?.unmount()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('share code texts', () => {
  it.each([
    [
      '90 minutes',
      '2026-01-01T11:30:00Z',
      'The share code will expire in 1 hour 30 minutes, and needs to be regenerated after expiration',
    ],
    [
      'a day less a minute',
      '2026-01-02T09:59:00Z',
      'The share code will expire in 23 hours 59 minutes, and needs to be regenerated after expiration',
    ],
    [
      '61 minutes',
      '2026-01-01T11:01:00Z',
      'The share code will expire in 1 hour 1 minute, and needs to be regenerated after expiration',
    ],
    [
      '59 seconds',
      '2026-01-01T10:00:59Z',
      'The share code will expire in 0 minutes, and needs to be regenerated after expiration',
    ],
    ['past', '2026-01-01T09:00:00Z', 'Expired'],
    ['missing', null, null],
    ['unreadable', 'soon', null],
  ])('expiry %s', (_, expireAt, line) => {
    expect(expiryLine(expireAt, NOW, t)).toBe(line)
  })

  it.each([
    ['zh-CN', '23小时59分钟'],
    ['ko', '23시간 59분'],
    ['ja', '23時間59分'],
  ])('the expiry time in %s reads %j', (locale, part) => {
    i18n.global.locale.value = locale
    try {
      expect(expiryLine('2026-01-02T09:59:00Z', NOW, t)).toContain(part)
    } finally {
      i18n.global.locale.value = 'en'
    }
  })

  it.each([
    ['ab-cd-ef12', 'ABCDEF'],
    ['abcd-efgh', 'ABCDEFG'],
    ['abcdefgh12', 'ABCDEFGH'],
    [' 12 34 ', '1234'],
  ])('code %j is kept as %j', (entered, code) => {
    expect(cleanShareCode(entered)).toBe(code)
  })
})

describe('member rows', () => {
  it.each([
    // role, canManage, canSetManager -> shown, locked, roles
    ['viewer', false, false, false, false],
    ['creator', true, true, false, false],
    ['viewer', true, false, true, false, ['viewer', 'editor']],
    ['editor', true, true, true, false, ['viewer', 'editor', 'manager']],
    ['manager', true, false, true, true, ['viewer', 'editor', 'manager']],
    ['manager', true, true, true, false, ['viewer', 'editor', 'manager']],
  ])('%s with manage %s, set manager %s', (role, canManage, canSetManager, shown, locked, roles?: string[]) => {
    const controls = memberControls(member(role) as never, canManage, canSetManager)
    expect([controls.shown, controls.locked]).toEqual([shown, locked])
    if (roles) expect(controls.roles).toEqual(roles)
  })

  it('a member without user_id gets no controls', () => {
    expect(memberControls(member('editor', { user_id: undefined }) as never, true, true).shown).toBe(false)
  })
})

describe('ShareCodeModal', () => {
  it('copies the code, falling back to the copy command', async () => {
    vi.useFakeTimers()
    const writeText = vi.fn().mockRejectedValueOnce(new Error('denied')).mockResolvedValue(undefined)
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true })
    const execCommand = vi.fn(() => true)
    document.execCommand = execCommand
    wrapper = mount(ShareCodeModal, { props: { shareCode: 'ABCD1234', expireAt: null }, ...withTexts() })
    expect(wrapper.find('[data-testid=share-expiry]').exists()).toBe(false)
    await wrapper.get('[data-testid=share-copy]').trigger('click')
    await flushPromises()
    expect([execCommand.mock.calls, wrapper.find('[data-testid=share-copied]').exists()]).toEqual([[['copy']], true])
    vi.advanceTimersByTime(2000)
    await flushPromises()
    expect(wrapper.find('[data-testid=share-copied]').exists()).toBe(false)
    await wrapper.get('[data-testid=share-copy]').trigger('click')
    await flushPromises()
    expect(writeText).toHaveBeenLastCalledWith('ABCD1234')
    expect(execCommand).toHaveBeenCalledTimes(1)
  })
})

describe('JoinShareModal', () => {
  const field = () => wrapper.get('[data-testid=join-code]')
  const line = (id: string) => wrapper.find(`[data-testid=${id}]`)

  it('verifies a full code; a late answer for an older code shows nothing', async () => {
    const answers: Record<string, (v: unknown) => void> = {}
    scripted.store.verifyShareCode = vi.fn((code: string) => new Promise((resolve) => (answers[code] = resolve)))
    wrapper = mount(JoinShareModal, withTexts())
    await field().setValue('abcd-1234')
    expect(scripted.store.verifyShareCode).not.toHaveBeenCalled()
    await field().setValue('abcd1234')
    expect(line('join-verifying').exists()).toBe(true)
    await field().setValue('zzzz9999')
    answers.ABCD1234({ category_name: 'Old' })
    await flushPromises()
    expect(line('join-category').exists()).toBe(false)
    answers.ZZZZ9999({ category_name: 'Team <b>' })
    await flushPromises()
    expect(line('join-category').text()).toBe('Category: Team <b>')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('join')).toEqual([['ZZZZ9999']])
  })

  it('a failed verification shows the message and still allows joining; a short code does not', async () => {
    scripted.store.verifyShareCode = vi.fn().mockRejectedValue(new Error(''))
    wrapper = mount(JoinShareModal, withTexts())
    await field().setValue('abc')
    await wrapper.get('form').trigger('submit')
    expect([line('join-message').text(), wrapper.emitted('join')]).toEqual([
      'Share code is invalid or expired',
      undefined,
    ])
    await field().setValue('ABCD1234')
    await flushPromises()
    expect(line('join-message').text()).toBe('Share code is invalid or expired')
    await wrapper.get('form').trigger('submit')
    expect(wrapper.emitted('join')).toEqual([['ABCD1234']])
  })
  it.each([
    { id: 'c9', said: true },
    { id: 'c7', said: false },
  ])('a code of category $id says whether the user belongs to it already: $said', async ({ id, said }) => {
    ;(scripted.store as Record<string, unknown>).categories = [category('c9', { source: 'shared' })]
    scripted.store.verifyShareCode = vi.fn().mockResolvedValue({ category_name: 'Team', category_id: id })
    wrapper = mount(JoinShareModal, withTexts())
    await field().setValue('ABCD1234')
    await flushPromises()
    expect(line('join-category').text()).toBe('Category: Team')
    expect(line('join-already-member').exists()).toBe(said)
    if (said) expect(line('join-already-member').text()).toBe('You already belong to this category.')
  })
})

describe('MembersModal', () => {
  function openMembers(props: Record<string, unknown>) {
    wrapper = mount(MembersModal, {
      props: { categoryId: 'c1', currentUserId: 'u-editor', ...props } as never,
      ...withTexts(),
    })
    return flushPromises()
  }

  it('changes a role, removes at once, and reloads after each', async () => {
    const loadMembers = vi
      .fn()
      .mockResolvedValue([member('creator'), member('editor'), member('viewer', { user_name: '' })])
    const updateMemberRole = vi.fn().mockResolvedValue(null)
    const removeMember = vi.fn().mockResolvedValue(null)
    await openMembers({ canManage: true, canSetManager: true, loadMembers, updateMemberRole, removeMember })
    expect(wrapper.findAll('[data-testid=member-name]').map((n) => n.text())).toEqual([
      'Name creator',
      'Name editor (You)',
      'viewer@x',
    ])
    expect(wrapper.findAll('[data-testid=member-role]')).toHaveLength(2)
    await wrapper.findAll('[data-testid=member-role]')[0].setValue('editor')
    expect(updateMemberRole).not.toHaveBeenCalled()
    await wrapper.findAll('[data-testid=member-role]')[0].setValue('manager')
    await flushPromises()
    await wrapper.findAll('[data-testid=member-remove]')[1].trigger('click')
    await flushPromises()
    expect([updateMemberRole.mock.calls, removeMember.mock.calls, loadMembers.mock.calls.length]).toEqual([
      [['c1', 'u-editor', 'manager']],
      [['c1', 'u-viewer']],
      3,
    ])
    expect(wrapper.emitted('updated')).toHaveLength(2)
  })

  it.each([
    ['load', { loadMembers: () => Promise.reject(new Error('')) }, 'Failed to load members'],
    ['service text', { loadMembers: () => Promise.reject(new Error('请先登录')) }, '请先登录'],
  ])('a failed %s shows its message in place of the list', async (_, props, message) => {
    await openMembers({ updateMemberRole: vi.fn(), removeMember: vi.fn(), ...props })
    expect(wrapper.get('[data-testid=members-message]').text()).toBe(message)
  })

  it('a failed removal shows its text and emits nothing', async () => {
    await openMembers({
      canManage: true,
      loadMembers: vi.fn().mockResolvedValue([member('viewer')]),
      updateMemberRole: vi.fn(),
      removeMember: vi.fn().mockRejectedValue(new Error('')),
    })
    await wrapper.get('[data-testid=member-remove]').trigger('click')
    await flushPromises()
    expect([wrapper.get('[data-testid=members-message]').text(), wrapper.emitted('updated')]).toEqual([
      'Failed to remove member',
      undefined,
    ])
  })
})

describe('main window sharing handlers', () => {
  function sharingWith(store: Record<string, ReturnType<typeof vi.fn>>) {
    scripted.store = store
    const reports = { success: vi.fn(), error: vi.fn(), signInPrompt: vi.fn(), t: (key: string) => t(key) }
    let sharing!: ReturnType<typeof useSharing>
    wrapper = mount(defineComponent({ setup: () => ((sharing = useSharing(reports)), () => h('div')) }))
    return { sharing, reports }
  }

  it.each([
    ['existing code', () => Promise.resolve({ code: 'AAAA1111', expire_at: 'x' }), null, 'AAAA1111', null],
    ['no code yet', () => Promise.reject(new Error('Share code not found')), { code: 'BBBB2222' }, 'BBBB2222', null],
    ['other failure', () => Promise.reject(new Error('HTTP Error: 404')), { code: 'X' }, null, 'HTTP Error: 404'],
    ['case differs', () => Promise.reject(new Error('Not Found')), { code: 'X' }, null, 'Not Found'],
  ])('%s', async (_, load, created, shown, error) => {
    const { sharing, reports } = sharingWith({
      getShareCode: vi.fn(load),
      createShareCode: vi.fn().mockResolvedValue(created),
    })
    await sharing.openShare('c1', category('c1'))
    expect([
      sharing.state.shareOpen ? sharing.state.shareCode : null,
      reports.error.mock.calls[0]?.[0] ?? null,
    ]).toEqual([shown, error])
  })

  it("a guest's share and join ask to log in, in the words of the other sign-in lines", async () => {
    const { sharing, reports } = sharingWith({
      getShareCode: vi.fn().mockRejectedValue(loginRequired()),
      joinByShareCode: vi.fn().mockRejectedValue(loginRequired()),
    })
    await sharing.openShare('c1', category('c1'))
    sharing.state.joinOpen = true
    await sharing.join('ABCD1234')
    expect([sharing.state.shareOpen, sharing.state.joinOpen, reports.error.mock.calls]).toEqual([false, false, []])
    expect(reports.signInPrompt.mock.calls).toEqual([['Log in to share categories.'], ['Log in to share categories.']])
  })

  it('join: success reloads and reports; failure keeps the dialog', async () => {
    const store = {
      joinByShareCode: vi.fn().mockRejectedValueOnce(new Error('')).mockResolvedValue({}),
      loadCategories: vi.fn(),
      loadGroups: vi.fn(),
      loadPhrases: vi.fn(),
    }
    const { sharing, reports } = sharingWith(store)
    sharing.state.joinOpen = true
    await sharing.join('ABCD1234')
    expect([sharing.state.joinOpen, sharing.state.joining, reports.error.mock.calls]).toEqual([
      true,
      false,
      [['Failed to join']],
    ])
    await sharing.join('ABCD1234')
    expect([sharing.state.joinOpen, store.loadPhrases.mock.calls, reports.success.mock.calls]).toEqual([
      false,
      [[false]],
      [['Successfully joined']],
    ])
  })

  it.each([
    [{ source: 'owned' }, { canManage: false, canSetManager: false }],
    [
      { source: 'shared', role: 'manager' },
      { canManage: true, canSetManager: false },
    ],
    [
      { source: 'owned', role: 'creator' },
      { canManage: true, canSetManager: true },
    ],
  ])('member rights of %o', (fields, rights) => {
    const { sharing } = sharingWith({})
    sharing.openMembers('c1', category('c1', fields as never))
    expect(sharing.rights()).toEqual(rights)
  })
})
