// The sign-in: who is signed in, the stored record of that user, the restore
// of the sign-in at start-up and the change of the profile. What signing in
// and out does to the library is the sign-in store's (signIn.ts).
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { RefreshRefused } from '../account/refreshRefused'
import { hasRefreshToken, removeTokens } from '../api/tokens'
import type { User } from '../api/types'
import { logged } from '../host/log'
import { loginRequired } from '../library/guestRefusal'
import { readStoredText, removeStored, storeText } from '../preferences/storedValues'
import { fetchSignedInUser, refreshAccessToken } from '../account/lazyAccount'
import { loadDataApi } from '../api/lazyDataApi'
import { keepSignedInUser, readKeptUser } from '../db/keptUser'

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
export function isUserRecord(value: unknown): value is User {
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
  // This start found local storage without the stored user while the
  // credential store still held the sign-in: local storage was lost.
  const localStorageLost = ref(false)

  function loadUser(): void {
    const stored = readStoredText(USER_KEY)
    if (!stored) return
    try {
      const record: unknown = JSON.parse(stored)
      if (!isUserRecord(record)) throw new Error('The stored user has no id')
      user.value = record
      isLoggedIn.value = true
      void keepSignedInUser(record)
    } catch (error) {
      console.error('Failed to load user data:', error)
      removeStored(USER_KEY)
    }
  }

  // Local storage that lost the stored user (a folder that cannot be written
  // starts it empty at every start; a damaged one is emptied by the engine),
  // while the credential store still holds the sign-in: the user is then read
  // from the service again, with a fresh access token, rather than shown a
  // guest's program. Answers whether it was.
  async function restoreUserFromService(): Promise<boolean> {
    try {
      await refreshAccessToken()
      const record: unknown = await fetchSignedInUser()
      if (!isUserRecord(record)) throw new Error('The service sent a user without an id')
      user.value = record
      isLoggedIn.value = true
      void keepSignedInUser(record)
      return true
    } catch (error) {
      console.warn('Failed to restore the sign-in from the service:', error)
      return false
    }
  }

  // The user kept beside local storage (db/keptUser): no service needed.
  async function restoreKeptUser(): Promise<boolean> {
    const record = await readKeptUser()
    if (!record) return false
    takeUser(record)
    storeText(USER_KEY, JSON.stringify(record))
    return true
  }

  // The start-up's sign-in: the stored user, else the one kept beside local
  // storage, else the service's. Answers whether the service's was taken
  // (its access token is fresh then). Every guest's start asks the
  // credential store, so a store that never answers is given up on after a
  // bound rather than holding the first screen.
  async function restoreSignIn(): Promise<boolean> {
    loadUser()
    if (isLoggedIn.value) return false
    try {
      if (!(await answeredWithin(hasRefreshToken(), CREDENTIAL_QUESTION_BOUND_MS, false))) return false
    } catch (error) {
      console.warn('Failed to restore the sign-in from the service:', error)
      return false
    }
    if (await restoreKeptUser()) {
      localStorageLost.value = true
      return false
    }
    const fromService = await restoreUserFromService()
    localStorageLost.value = fromService
    return fromService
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

  // The signed-in user, kept in memory before local storage: a record that
  // cannot be stored still signs in.
  function takeUser(record: User): void {
    user.value = record
    isLoggedIn.value = true
  }

  function storeUser(record: User): void {
    void keepSignedInUser(record)
    storeText(USER_KEY, JSON.stringify(record))
  }

  // Nobody is signed in any more; the stored tokens go too.
  async function dropUser(): Promise<void> {
    isLoggedIn.value = false
    user.value = null
    removeStored(USER_KEY)
    try {
      await removeTokens()
    } catch (error) {
      console.warn('Failed to remove stored tokens:', error)
    }
  }

  const updateUserProfile = (changes: Partial<User>) =>
    logged('Failed to update user profile:', async () => {
      if (!isLoggedIn.value) throw loginRequired()
      const answer = await (await loadDataApi()).userApi.updateProfile(changes)
      const merged = { ...(user.value as User), ...answer }
      user.value = merged
      void keepSignedInUser(merged)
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
    localStorageLost,
    user,
    isLoggedIn,
    signInExpired,
    loadUser,
    restoreSignIn,
    refreshTokenAtStart,
    takeUser,
    storeUser,
    dropUser,
    updateUserProfile,
  }
})
