// The sharing and member requests to the service: share codes, joining by a
// code, a shared category's members and their roles. Each is one service
// call, logged when it fails; all but the check of a code are refused for a
// guest before anything is sent.
import type { Member } from '../api/types'
import { logged } from '../host/log'
import { loginRequired } from '../library/guestRefusal'
import { useSessionStore } from '../stores/session'
import { loadDataApi } from '../api/lazyDataApi'

const signedIn = <T>(logText: string, request: () => Promise<T>) =>
  logged(logText, async () => {
    if (!useSessionStore().isLoggedIn) throw loginRequired()
    return request()
  })

export const createShareCode = (categoryId: string) =>
  signedIn('Failed to create share code:', async () => (await loadDataApi()).shareApi.createShareCode(categoryId))

export const getShareCode = (categoryId: string) =>
  signedIn('Failed to get share code:', async () => (await loadDataApi()).shareApi.getShareCode(categoryId))

export const verifyShareCode = (code: string) =>
  logged('Failed to verify share code:', async () => (await loadDataApi()).shareApi.verifyShareCode(code))

// The joined category's lists are read by the caller.
export const joinByShareCode = (code: string) =>
  signedIn('Failed to join by share code:', async () => (await loadDataApi()).shareApi.joinByShareCode(code))

export const getCategoryMembers = (categoryId: string): Promise<Member[]> =>
  signedIn(
    'Failed to get category members:',
    async () => (await (await loadDataApi()).categoryApi.getMembers(categoryId)) ?? [],
  )

export const updateMemberRole = (categoryId: string, userId: string, role: string) =>
  signedIn('Failed to update member role:', async () =>
    (await loadDataApi()).categoryApi.updateMemberRole(categoryId, userId, role),
  )

export const removeMember = (categoryId: string, userId: string) =>
  signedIn('Failed to remove member:', async () => {
    await (await loadDataApi()).categoryApi.removeMember(categoryId, userId)
  })
