import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import './storeModules.testkit'

import type { FakeHost } from './fakeHost.testkit'
import { LOGIN_REQUIRED } from '../library/guestRefusal'
import { useSessionStore } from './session'
import { calls, setUpStoreTest, loggedLabels } from './storeFakes.testkit'

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>

beforeEach(async () => {
  ;({ host, errors } = await setUpStoreTest())
})

afterEach(() => {
  vi.restoreAllMocks()
})

function signedIn(id = 'u1') {
  const session = useSessionStore()
  session.user = { id, email: `${id}@example.test` }
  session.isLoggedIn = true
  return session
}

const loggedTexts = () => loggedLabels(errors)

describe('loadUser', () => {
  it.each([
    ['{"id":"u1","email":"a@b"}', true],
    ['{broken', false],
    ['{"email":"no-id@example.test"}', false],
    ['{"id":""}', false],
    ['{"id":42}', false],
    ['null', false],
  ])('stored user %s signs in: %s', (stored, signsIn) => {
    localStorage.setItem('user', stored)
    const session = useSessionStore()
    session.loadUser()
    expect(session.isLoggedIn).toBe(signsIn)
    expect(localStorage.getItem('user')).toBe(signsIn ? stored : null)
    expect(loggedTexts()).toEqual(signsIn ? [] : ['Failed to load user data:'])
  })
})

describe('updateUserProfile', () => {
  it('is refused for a guest: no request, the user unchanged', async () => {
    const session = useSessionStore()
    await expect(session.updateUserProfile({ display_name: 'N' })).rejects.toThrow(LOGIN_REQUIRED)
    expect(calls).toEqual([])
    expect(host.sent()).toEqual([])
    expect(session.user).toBeNull()
    expect(loggedTexts()).toEqual(['Failed to update user profile:'])
  })

  it('merges and stores the profile answer over the user', async () => {
    const session = signedIn('u1')
    const answer = await session.updateUserProfile({ display_name: 'New name' })
    expect(answer).toEqual({ display_name: 'New name' })
    expect(session.user).toEqual({ id: 'u1', email: 'u1@example.test', display_name: 'New name' })
    expect(JSON.parse(localStorage.getItem('user')!)).toEqual(session.user)
  })
})
