import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { reactive } from 'vue'

interface FakeUser {
  id: string
  email?: string
  display_name?: string
  avatar_url?: string
}

const store = vi.hoisted(() => ({
  value: null as null | { user: FakeUser | null; isLoggedIn: boolean; updateUserProfile: ReturnType<typeof vi.fn> },
}))
vi.mock('../stores/session', () => ({ useSessionStore: () => store.value }))

import type { VueWrapper } from '@vue/test-utils'
import ProfileCard from './ProfileCard.vue'
import { flush, mountWithTexts } from './dialogs.testkit'
import { displayableAvatar, MAX_AVATAR_BYTES } from './profileRules'

const STORED_AVATAR = 'https://cdn.example.test/me.png'
let wrapper: VueWrapper
let toasts: [string, string | undefined][]
let errors: string[]

// The service's answer is merged into the user, as the store does.
function fakeStore(user: FakeUser | null) {
  const state = reactive({
    user,
    isLoggedIn: user !== null,
    updateUserProfile: vi.fn(async (changes: Partial<FakeUser>) => {
      state.user = { ...(state.user as FakeUser), ...changes }
      return { user: state.user }
    }),
  })
  return state
}

function mountCard(
  user: FakeUser | null = { id: 'u1', email: 'me@example.test', display_name: 'Me', avatar_url: STORED_AVATAR },
) {
  store.value = fakeStore(user)
  toasts = []
  wrapper = mountWithTexts(ProfileCard, {
    props: { showToast: (message: string, type?: string) => toasts.push([message, type]) },
  })
}

beforeEach(() => {
  errors = []
  vi.spyOn(console, 'error').mockImplementation((label: unknown) => {
    errors.push(String(label))
  })
})
afterEach(() => {
  wrapper?.unmount()
  vi.restoreAllMocks()
})

const find = (id: string) => wrapper.find(`[data-testid="${id}"]`)
const update = () => store.value!.updateUserProfile
const shownAvatar = () =>
  find('profile-avatar-image').exists() ? find('profile-avatar-image').attributes('src') : null

async function choose(file: File) {
  const input = find('profile-avatar-input')
  Object.defineProperty(input.element, 'files', { value: [file], configurable: true })
  const before = update().mock.calls.length + toasts.length
  await input.trigger('change')
  await vi.waitFor(() => expect(update().mock.calls.length + toasts.length).toBeGreaterThan(before), { timeout: 5000 })
  await flush()
}

const imageFile = (size: number, type = 'image/png', name = 'a.png') => new File([new Uint8Array(size)], name, { type })

describe('what the avatar shows', () => {
  it.each([
    ['data:image/png;base64,AAAA', true],
    ['http://cdn.example.test/a.png', true],
    ['https://cdn.example.test/a.png', true],
    ['data:text/html;base64,PGI+', false],
    ['ftp://cdn.example.test/a.png', false],
    ['HTTPS://CDN.EXAMPLE.TEST/A.PNG', false],
    ['Data:image/png;base64,AAAA', false],
    ['javascript:alert(1)', false],
    ['', false],
  ])('%s is shown: %s', (candidate, shown) => {
    expect(displayableAvatar(candidate)).toBe(shown ? candidate : null)
  })

  it('the card shows the stored avatar, or the placeholder when it is not displayable', async () => {
    mountCard()
    expect(shownAvatar()).toBe(STORED_AVATAR)
    store.value!.user = { id: 'u1', avatar_url: 'ftp://x/y.png' }
    await flush()
    expect(shownAvatar()).toBeNull()
    expect(find('profile-avatar-placeholder').exists()).toBe(true)
  })

  it('is shown only while signed in', async () => {
    mountCard(null)
    expect(find('profile-card').exists()).toBe(false)
    store.value!.user = { id: 'u1', display_name: 'Later' }
    store.value!.isLoggedIn = true
    await flush()
    expect(find('profile-name').text()).toBe('Later')
  })
})

describe('choosing an avatar', () => {
  it.each([
    {
      name: 'exactly 5 MiB',
      file: () => imageFile(MAX_AVATAR_BYTES),
      sent: true,
      toast: 'Profile updated successfully',
    },
    {
      name: 'one byte more',
      file: () => imageFile(MAX_AVATAR_BYTES + 1),
      sent: false,
      toast: 'Image size exceeds 5MB limit',
    },
    {
      name: 'a PDF',
      file: () => imageFile(10, 'application/pdf', 'a.pdf'),
      sent: false,
      toast: 'Invalid image type. Please select an image file',
    },
    {
      name: 'a PDF named like an image',
      file: () => imageFile(10, 'application/pdf', 'a.png'),
      sent: false,
      toast: 'Invalid image type. Please select an image file',
    },
  ])('$name: sent $sent, toast "$toast"', async ({ file, sent, toast }) => {
    mountCard()
    await choose(file())
    expect(update()).toHaveBeenCalledTimes(sent ? 1 : 0)
    if (sent) expect(update().mock.calls[0][0].avatar_url).toMatch(/^data:image\/png;base64,A/)
    else expect(shownAvatar()).toBe(STORED_AVATAR)
    expect(toasts).toEqual([[toast, sent ? 'success' : 'error']])
  })

  it('sends the whole file as a data URL alone, shows it, and the same file can be chosen again', async () => {
    mountCard()
    const file = new File([new Uint8Array([1, 2, 3])], 'tiny.png', { type: 'image/png' })
    await choose(file)
    await choose(file)
    expect(update().mock.calls).toEqual([
      [{ avatar_url: 'data:image/png;base64,AQID' }],
      [{ avatar_url: 'data:image/png;base64,AQID' }],
    ])
    expect(shownAvatar()).toBe('data:image/png;base64,AQID')
    expect((find('profile-avatar-input').element as HTMLInputElement).value).toBe('')
  })

  it('a file that cannot be read is logged and sends nothing', async () => {
    mountCard()
    vi.spyOn(FileReader.prototype, 'readAsDataURL').mockImplementation(function (this: FileReader) {
      setTimeout(() => this.onerror?.(new ProgressEvent('error') as ProgressEvent<FileReader>))
    })
    await choose(imageFile(3))
    expect(toasts).toEqual([['Failed to convert image', 'error']])
    expect(errors).toContain('Failed to convert image to base64:')
    expect(update()).not.toHaveBeenCalled()
  })

  it.each([
    { stored: STORED_AVATAR, failure: new Error('HTTP Error: 500'), toast: 'HTTP Error: 500', after: STORED_AVATAR },
    { stored: 'not-a-url', failure: new Error(''), toast: 'Failed to update profile', after: null },
  ])('a refused save shows "$toast" and goes back to $after', async ({ stored, failure, toast, after }) => {
    mountCard({ id: 'u1', avatar_url: stored })
    update().mockRejectedValueOnce(failure)
    await choose(imageFile(3))
    expect(toasts).toEqual([[toast, 'error']])
    expect(errors).toContain('Failed to save avatar:')
    expect(shownAvatar()).toBe(after)
  })
})

describe('editing the name', () => {
  async function edit(typed: string) {
    await find('profile-name-edit').trigger('click')
    await flush()
    await find('profile-name-input').setValue(typed)
  }

  it('focuses the field with its text selected, limited to 100 characters', async () => {
    mountCard()
    await find('profile-name-edit').trigger('click')
    await flush()
    const input = find('profile-name-input').element as HTMLInputElement
    expect(document.activeElement).toBe(input)
    expect([input.selectionStart, input.selectionEnd]).toEqual([0, 2])
  })

  it.each([
    { what: 'ASCII', one: 'a' },
    { what: 'e with a combining accent', one: 'e\u0301' },
    { what: 'thumbs up with a skin tone', one: '👍🏽' },
    { what: 'a family of three', one: '👨‍👩‍👧' },
    { what: 'CJK', one: '語' },
  ])('takes at most 100 characters of $what, each whole', async ({ one }) => {
    mountCard()
    await edit(one.repeat(101))
    expect((find('profile-name-input').element as HTMLInputElement).value).toBe(one.repeat(100))
  })

  const ENDINGS: Record<string, () => Promise<void>> = {
    Enter: () => find('profile-name-input').trigger('keyup', { key: 'Enter' }),
    'check mark': () => find('profile-name-save').trigger('click'),
    blur: () => find('profile-name-input').trigger('blur'),
    Escape: () => find('profile-name-input').trigger('keyup', { key: 'Escape' }),
  }

  it.each([
    { typed: 'New Name', ending: 'Enter', body: { display_name: 'New Name' }, shown: 'New Name' },
    { typed: '  New Name ', ending: 'check mark', body: { display_name: 'New Name' }, shown: 'New Name' },
    { typed: 'New Name', ending: 'blur', body: { display_name: 'New Name' }, shown: 'New Name' },
    { typed: 'New Name', ending: 'Escape', body: null, shown: 'Me' },
    { typed: '  Me  ', ending: 'Enter', body: null, shown: 'Me' },
    { typed: '   ', ending: 'Enter', body: {}, shown: 'Me' },
    // A name that would show nothing is not sent.
    { typed: '\u0301\u0308', ending: 'Enter', body: null, shown: 'Me' },
    { typed: ' \u200b\u200d ', ending: 'blur', body: null, shown: 'Me' },
  ])('"$typed" then $ending sends $body', async ({ typed, ending, body, shown }) => {
    mountCard()
    await edit(typed)
    await ENDINGS[ending]()
    await flush()
    expect(update().mock.calls).toEqual(body === null ? [] : [[body]])
    expect(toasts).toEqual(body === null ? [] : [['Profile updated successfully', 'success']])
    expect(find('profile-name-input').exists()).toBe(false)
    expect(find('profile-name').text()).toBe(shown)
  })

  it('a second ending while the save runs sends nothing more', async () => {
    mountCard()
    let finish!: () => void
    update().mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)))
    await edit('New Name')
    await find('profile-name-input').trigger('keyup', { key: 'Enter' })
    await find('profile-name-input').trigger('blur')
    await find('profile-name-save').trigger('click')
    expect(update()).toHaveBeenCalledTimes(1)
    finish()
    await flush()
    expect(find('profile-name-input').exists()).toBe(false)
  })

  it('a refused save shows its message and puts the old name back', async () => {
    mountCard()
    update().mockRejectedValueOnce(new Error('Authentication expired, please login again'))
    await edit('New Name')
    await find('profile-name-input').trigger('keyup', { key: 'Enter' })
    await flush()
    expect(toasts).toEqual([['Authentication expired, please login again', 'error']])
    expect(errors).toContain('Failed to save display name:')
    expect(find('profile-name').text()).toBe('Me')
  })

  it('a change of the stored user while editing replaces the text in the field', async () => {
    mountCard()
    await edit('Typing')
    store.value!.user = { ...store.value!.user!, display_name: 'From elsewhere' }
    await flush()
    expect((find('profile-name-input').element as HTMLInputElement).value).toBe('From elsewhere')
  })

  it.each([
    { user: { id: 'u1', display_name: 'Me', email: 'me@example.test' }, name: 'Me', email: 'me@example.test' },
    { user: { id: 'u1' }, name: 'Enter your display name', email: '' },
  ])('the name line shows $name', ({ user, name, email }) => {
    mountCard(user)
    expect(find('profile-name').text()).toBe(name)
    expect(find('profile-email').text()).toBe(email)
  })

  it('a name with markup is shown as text', () => {
    mountCard({ id: 'u1', display_name: '<img src=x onerror=alert(1)>' })
    expect(find('profile-name').text()).toBe('<img src=x onerror=alert(1)>')
    expect(find('profile-card').findAll('img')).toHaveLength(0)
  })
})
