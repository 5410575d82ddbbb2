// The profile change of the session store: the merge into the signed-in user and
// what lands in local storage when the record does not fit there.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import '../api/hostServiceModules.testkit'

import { createPinia, setActivePinia } from 'pinia'
import { answer, hostHttp, secrets } from '../api/fakeHostServices.testkit'
import { useSessionStore } from './session'

// Local storage of the web engine refuses a value beyond about 5.2 million characters.
const STORAGE_LIMIT = 5_200_000
const USER = { id: 'u1', email: 'me@example.test', display_name: 'Me', avatar_url: 'https://cdn.example.test/old.png' }

let errors: string[]

beforeEach(() => {
  setActivePinia(createPinia())
  localStorage.clear()
  localStorage.setItem('language', 'en')
  secrets.set('access_token', 'tok')
  errors = []
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation((label: unknown) => {
    errors.push(String(label))
  })
  const setItem = localStorage.setItem.bind(localStorage)
  vi.spyOn(localStorage, 'setItem').mockImplementation((key: string, value: string) => {
    if (value.length > STORAGE_LIMIT) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError')
    setItem(key, value)
  })
  // The service answers the user with the fields it was sent.
  hostHttp.handler = async (_url, init) =>
    answer(200, { success: true, data: { user: { ...USER, ...JSON.parse(init.body!) } } })
})
afterEach(() => {
  vi.restoreAllMocks()
  hostHttp.handler = null
})

function signedInStore() {
  const store = useSessionStore()
  store.user = { ...USER }
  store.isLoggedIn = true
  return store
}

const storedUser = () => JSON.parse(localStorage.getItem('user') ?? 'null')

describe('updateUserProfile', () => {
  it.each([
    { name: 'a name', changes: { display_name: 'New' }, stored: { ...USER, display_name: 'New' } },
    {
      name: 'a small avatar',
      changes: { avatar_url: 'data:image/png;base64,AQID' },
      stored: { ...USER, avatar_url: 'data:image/png;base64,AQID' },
    },
  ])('$name: merged into the user and stored whole', async ({ changes, stored }) => {
    const store = signedInStore()
    await store.updateUserProfile(changes)
    expect(store.user).toEqual(stored)
    expect(storedUser()).toEqual(stored)
    expect(errors).toEqual([])
  })

  it('an avatar too large for local storage: resolves, keeps it in the state, stores the user without it', async () => {
    const store = signedInStore()
    // A 5 MiB image as a data URL is about 7 million characters.
    const avatar = 'data:image/png;base64,' + 'A'.repeat(6_990_508)
    await expect(store.updateUserProfile({ avatar_url: avatar })).resolves.toBeTruthy()
    expect(store.user?.avatar_url).toBe(avatar)
    const { avatar_url: _, ...rest } = USER
    expect(storedUser()).toEqual(rest)
    expect(errors).toEqual(['Failed to store the updated user:'])
  })

  it('a service failure is passed on and changes nothing', async () => {
    hostHttp.handler = async () => answer(500, { success: false, message: 'Profile store is down' })
    const store = signedInStore()
    localStorage.setItem('user', JSON.stringify(USER))
    await expect(store.updateUserProfile({ display_name: 'New' })).rejects.toThrow('Profile store is down')
    expect(store.user).toEqual(USER)
    expect(storedUser()).toEqual(USER)
    expect(errors).toEqual(['Failed to update user profile:'])
  })

  it('a guest is refused before any request', async () => {
    const requests: string[] = []
    hostHttp.handler = async (url) => (requests.push(url), answer(200, {}))
    await expect(useSessionStore().updateUserProfile({ display_name: 'x' })).rejects.toThrow('请先登录')
    expect(requests).toEqual([])
  })
})
