import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../api/dataApi', async () => (await import('../stores/storeFakes.testkit')).dataApiModule)

import { LOGIN_REQUIRED } from '../library/guestRefusal'
import { useSessionStore } from '../stores/session'
import { calls, loggedLabels, setUpStoreTest } from '../stores/storeFakes.testkit'
import * as requests from './shareRequests'

let errors: ReturnType<typeof vi.spyOn>

beforeEach(async () => {
  ;({ errors } = await setUpStoreTest())
})

afterEach(() => {
  vi.restoreAllMocks()
})

const signedIn = () => Object.assign(useSessionStore(), { user: { id: 'u1' }, isLoggedIn: true })

describe('sharing requests', () => {
  const refused: [string, () => Promise<unknown>, string][] = [
    ['createShareCode', () => requests.createShareCode('c1'), 'Failed to create share code:'],
    ['getShareCode', () => requests.getShareCode('c1'), 'Failed to get share code:'],
    ['joinByShareCode', () => requests.joinByShareCode('CODE'), 'Failed to join by share code:'],
    ['getCategoryMembers', () => requests.getCategoryMembers('c1'), 'Failed to get category members:'],
    ['updateMemberRole', () => requests.updateMemberRole('c1', 'u2', 'editor'), 'Failed to update member role:'],
    ['removeMember', () => requests.removeMember('c1', 'u2'), 'Failed to remove member:'],
  ]

  it.each(refused)('%s is refused for a guest, without a request', async (_name, request, logText) => {
    await expect(request()).rejects.toThrow(LOGIN_REQUIRED)
    expect(calls).toEqual([])
    expect(loggedLabels(errors)).toEqual([logText])
  })

  it('lets a guest verify a share code', async () => {
    await expect(requests.verifyShareCode('CODE')).resolves.toEqual({ category_name: 'Team' })
    expect(calls).toEqual(['shareApi.verifyShareCode'])
  })

  it('sends each request of a signed-in user to the service once', async () => {
    signedIn()
    await requests.joinByShareCode('CODE')
    await expect(requests.getCategoryMembers('c1')).resolves.toEqual([])
    await requests.removeMember('c1', 'u2')
    expect(calls).toEqual(['shareApi.joinByShareCode', 'categoryApi.getMembers', 'categoryApi.removeMember'])
  })
})
