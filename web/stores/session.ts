// The sign-in: who is signed in, and the actions that sign in, restore the
// sign-in at start-up, change the profile and sign out. Signing in and out
// also changes the library (its lists, synchronisation and phrase hotkeys),
// which the library store does.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { RefreshRefused } from '../account/refreshRefused'
import { hasRefreshToken, removeTokens } from '../api/tokens'
import type { User } from '../api/types'
import { clearGuidePhrases } from '../db/guidePhrases'
import { useLibraryStore } from './library'
import { logged } from '../host/log'
import { loginRequired } from './libraryLists'
import { readStoredText, removeStored, storeText } from './storage'
import { fetchSignedInUser, getSyncService, loadDataApi, refreshAccessToken } from './lazyServices'

export const USER_KEY = 'user'

// How long a start without a stored user waits for the credential store.
const CREDENTIAL_QUESTION_BOUND_MS = 3000

function answeredWithin<T>(question: Promise<T>, ms: number, otherwise: T): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined
  const bound = new Promise<T>((resolve) => {
    timer = setTimeout(() => {
      console.warn(`The credential store did not answer within ${ms} ms; the start goes on without a sign-in`)
      resolve(otherwise)
    }, ms)
  })
  return Promise.race([question, bound]).finally(() => clearTimeout(timer))
}

// A signed-in record names its local database by its id: anything without a
// non-empty text id is no usable sign-in.
function isUserRecord(value: unknown): value is User {
  return (
    typeof value === 'object' &&
    value !== null &&
    typeof (value as { id?: unknown }).id === 'string' &&
    (value as { id: string }).id !== ''
  )
}

export const useSessionStore = defineStore('session', () => {
  const user = ref<User | null>(null)
  const isLoggedIn = ref(false)
  // The service refused the stored sign-in at start: the user stays shown
  // and is told once.
  const signInExpired = ref(false)

  function loadUser(): void {
    const stored = readStoredText(USER_KEY)
    if (!stored) return
    try {
      const record: unknown = JSON.parse(stored)
      if (!isUserRecord(record)) throw new Error('The stored user has no id')
      user.value = record
      isLoggedIn.value = true
      useLibraryStore().startAutoSync()
    } catch (error) {
      console.error('Failed to load user data:', error)
      removeStored(USER_KEY)
    }
  }

  // Local storage that lost the stored user (a folder that cannot be written
  // starts it empty at every start; a damaged one is emptied by the engine),
  // while the credential store still holds the sign-in: the user is then read
  // from the service again, with a fresh access token, rather than shown a
  // guest's program. Answers whether it was. Every guest's start asks the
  // credential store, so a store that never answers is given up on after a
  // bound rather than holding the first screen.
  async function restoreUserFromService(): Promise<boolean> {
    try {
      if (!(await answeredWithin(hasRefreshToken(), CREDENTIAL_QUESTION_BOUND_MS, false))) return false
      await refreshAccessToken()
      const record: unknown = await fetchSignedInUser()
      if (!isUserRecord(record)) throw new Error('The service sent a user without an id')
      user.value = record
      isLoggedIn.value = true
      useLibraryStore().startAutoSync()
      return true
    } catch (error) {
      console.warn('Failed to restore the sign-in from the service:', error)
      return false
    }
  }

  // The start-up's sign-in: the stored user, else the service's. Answers
  // whether the service's was taken (its access token is fresh then).
  async function restoreSignIn(): Promise<boolean> {
    loadUser()
    return !isLoggedIn.value && (await restoreUserFromService())
  }

  // The start-up's token refresh for a stored user; a failure keeps the sign-in.
  async function refreshTokenAtStart(restoredFromService: boolean): Promise<void> {
    try {
      if (isLoggedIn.value && !restoredFromService && (await hasRefreshToken())) await refreshAccessToken()
    } catch (error) {
      console.warn('Token refresh at start failed:', error)
      if (error instanceof RefreshRefused) signInExpired.value = true
    }
  }

  async function setUser(record: User): Promise<void> {
    if (!isUserRecord(record)) {
      console.error('Failed to set user:', new Error('The user record has no id'))
      return
    }
    const library = useLibraryStore()
    await library.unregisterAllPhraseShortcuts()
    user.value = record
    isLoggedIn.value = true
    try {
      storeText(USER_KEY, JSON.stringify(record))
      await clearGuidePhrases()
      await getSyncService(record.id)
      await library.checkLocalStorage()
      try {
        await library.syncData(true)
      } catch (error) {
        console.warn('Initial sync after sign-in failed:', error)
      }
    } catch (error) {
      // Still signed in: the record, the flag and (where storage allows) the key.
      console.error('Failed to set user:', error)
      try {
        storeText(USER_KEY, JSON.stringify(record))
      } catch (storing) {
        console.warn('Failed to store the signed-in user:', storing)
      }
    }
    await library.loadAll(true)
    library.startAutoSync()
    await library.registerAllPhraseShortcuts()
  }

  async function logout(): Promise<void> {
    const library = useLibraryStore()
    library.stopAutoSync()
    const leavingUserId = user.value?.id || null
    isLoggedIn.value = false
    user.value = null
    removeStored(USER_KEY)
    try {
      await removeTokens()
    } catch (error) {
      console.warn('Failed to remove stored tokens:', error)
    }
    try {
      if (leavingUserId) await (await getSyncService(leavingUserId)).clearLocalData()
    } catch (error) {
      console.error('Failed to clear local data:', error)
    }
    library.clearLists()
    await library.unregisterAllPhraseShortcuts()
  }

  const updateUserProfile = (changes: Partial<User>) =>
    logged('Failed to update user profile:', async () => {
      if (!isLoggedIn.value) throw loginRequired()
      const answer = await (await loadDataApi()).userApi.updateProfile(changes)
      const merged = { ...(user.value as User), ...answer }
      user.value = merged
      storeUpdatedUser(merged)
      return answer
    })

  // The service has taken the change, so a failed local write fails nothing:
  // a record too large for local storage (an inline avatar of a few
  // megabytes) is kept there without its avatar.
  function storeUpdatedUser(record: User): void {
    try {
      storeText(USER_KEY, JSON.stringify(record))
      return
    } catch (error) {
      console.error('Failed to store the updated user:', error)
    }
    const { avatar_url: _tooLarge, ...withoutAvatar } = record
    try {
      storeText(USER_KEY, JSON.stringify(withoutAvatar))
    } catch (error) {
      console.error('Failed to store the updated user without its avatar:', error)
    }
  }

  return {
    user,
    isLoggedIn,
    signInExpired,
    loadUser,
    restoreSignIn,
    refreshTokenAtStart,
    setUser,
    logout,
    updateUserProfile,
  }
})
