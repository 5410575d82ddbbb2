import { beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../host/credentials', async () => (await import('./fakeHostServices.testkit')).memoryCredentials)

import { secrets } from './fakeHostServices.testkit'
import {
  forgetAccessToken,
  getAccessToken,
  getRefreshToken,
  hasRefreshToken,
  removeTokens,
  storeTokens,
} from './tokens'

beforeEach(() => {
  secrets.clear()
  // Each test is a page of its own: no token copy kept from the one before.
  forgetAccessToken()
  localStorage.clear()
})

describe('tokens', () => {
  it('live in the credential store, not in local storage', async () => {
    await storeTokens({ access_token: 'a1', refresh_token: 'r1' })
    expect(Object.fromEntries(secrets)).toEqual({ access_token: 'a1', refresh_token: 'r1' })
    expect(localStorage.length).toBe(0)
    expect([await getAccessToken(), await getRefreshToken()]).toEqual(['a1', 'r1'])
  })

  it.each([undefined, null, ''])(
    'a refresh answer with refresh_token %j keeps the old refresh token',
    async (refresh) => {
      await storeTokens({ access_token: 'a1', refresh_token: 'r1' })
      await storeTokens({ access_token: 'a2', refresh_token: refresh })
      expect(Object.fromEntries(secrets)).toEqual({ access_token: 'a2', refresh_token: 'r1' })
    },
  )

  it('read no token again at the next request: a sign-in in another window counts at once', async () => {
    expect(await getAccessToken()).toBeNull()
    secrets.set('access_token', 'from another window')
    expect(await getAccessToken()).toBe('from another window')
  })

  it('count an empty text as no token', async () => {
    secrets.set('access_token', '')
    secrets.set('refresh_token', '')
    expect(await getAccessToken()).toBeNull()
    expect(await hasRefreshToken()).toBe(false)
  })

  it('are removed together, absent ones included', async () => {
    secrets.set('access_token', 'a')
    await removeTokens()
    await removeTokens()
    expect(secrets.size).toBe(0)
    expect(await hasRefreshToken()).toBe(false)
  })

  it.each([
    [
      'a store write that failed',
      async () => {
        const credentials = await import('../host/credentials')
        vi.spyOn(credentials, 'setSecret').mockRejectedValueOnce(new Error('locked'))
        await expect(storeTokens({ access_token: 'a2' })).rejects.toThrow('locked')
      },
    ],
    ['a removal', () => removeTokens()],
  ])('after %s, are read from the store again, not from the copy', async (_label, change) => {
    secrets.set('access_token', 'a1')
    expect(await getAccessToken()).toBe('a1')
    await change()
    secrets.set('access_token', 'elsewhere')
    expect(await getAccessToken()).toBe('elsewhere')
  })
})
