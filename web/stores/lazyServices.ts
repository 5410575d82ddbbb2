// The services that the first screen does not draw with: the synchronisation
// service, the service endpoints, the account client's token refresh, the
// update flow and the global hotkeys. Each is its own chunk, fetched from the
// asset table when it is first called, so that the main page's start-up
// scripts hold only the phrase list, the title bar and the account band.
import type { User } from '../api/types'
import type { SyncService } from '../db/syncService'
import type { GlobalShortcutService } from './globalShortcutService'

export const getSyncService = async (userId: string | null = null): Promise<SyncService> =>
  (await import('../db/syncService')).getSyncService(userId)

export const loadDataApi = () => import('../api/dataApi')

export const refreshAccessToken = async (): Promise<void> => {
  await (await import('../account/refreshToken')).refreshToken()
}

// The signed-in user as the service knows it.
export const fetchSignedInUser = async (): Promise<User> =>
  (await import('../account/authApi')).AuthApi.getCurrentUser()

export const loadUpdateFlow = () => import('./updateFlow')

let shortcutService: Promise<GlobalShortcutService> | null = null

// The hotkey service, started once (its saved show/hide hotkey registered)
// before anyone uses it; every caller waits for that one start.
export function startedShortcutService(): Promise<GlobalShortcutService> {
  shortcutService ??= import('./globalShortcutService').then(async ({ globalShortcutService }) => {
    await globalShortcutService.init()
    return globalShortcutService
  })
  return shortcutService
}
