// The application store: the one shared state of the main window. It holds
// the sign-in, the library lists, the window and delivery switches and the
// translation settings, and runs the start-up sequence. The lists and their
// actions, the chat-window loop and the phrase hotkeys live in their own
// modules and are put together here.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { hasRefreshToken, removeTokens } from '../api/tokens'
import type { User } from '../api/types'
import { clearGuidePhrases, createGuidePhrases } from '../db/guidePhrases'
import {
  diagnoseLocalSaveFailure,
  onLocalSaveFailure,
  storageFolderFault,
  type LocalSaveFailure,
} from '../db/localSaveFailure'
import { selectionStart, selectionStop } from '../host/commands'
import { LOCALE_STORAGE_KEY } from '../i18n'
import { useChatWindow } from './chatWindow'
import { isValidShortcut } from '../hotkeys/hotkeyRule'
import { logged, loginRequired, useLibrary } from './library'
import { usePhraseHotkeys } from './phraseHotkeys'
import { readStoredFlag, readStoredText, removeStored, storeFlag, storeText } from './storage'
import type { StorageNotice } from './storageNotice'
import {
  DEFAULT_TRANSLATE_SETTINGS,
  readStoredTranslateSettings,
  TRANSLATE_SETTINGS_KEY,
  type TranslateSettings,
} from './translateSettings'
import type { UpdateCheckReport } from './updateFlow'
import { fetchSignedInUser, getSyncService, loadDataApi, loadUpdateFlow, refreshAccessToken } from './lazyServices'

export { TRANSLATE_SETTINGS_KEY, type TranslateSettings } from './translateSettings'

export const USER_KEY = 'user'
export const AI_REPLY_KEY = 'aiReplyEnabled'
export const AUTO_SYNC_INTERVAL_MS = 300_000
export const UPDATE_CHECK_DELAY_MS = 3000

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

export const useAppStore = defineStore('app', () => {
  const locale = ref('en')
  const user = ref<User | null>(null)
  const isLoggedIn = ref(false)
  const translateSettings = ref<TranslateSettings>({ ...DEFAULT_TRANSLATE_SETTINGS })
  const aiReplyEnabled = ref(false)
  const autoSyncEnabled = ref(true)
  const autoSyncInterval = ref(AUTO_SYNC_INTERVAL_MS)
  const isSyncing = ref(false)
  const isCheckingUpdate = ref(false)
  // True once the first start-up sequence has loaded the lists: the phrase
  // page restores its saved category then.
  const startupLoaded = ref(false)
  // The last word on the local copy of the library, for the shell's toast.
  const storageNotice = ref<StorageNotice | null>(null)
  let storageNoticeSeq = 0
  let startupNoticeGiven = false
  const notifyStorage = (kind: StorageNotice['kind'], failure: LocalSaveFailure) => {
    storageNotice.value = { kind, failure, seq: ++storageNoticeSeq }
  }
  onLocalSaveFailure((failure) => notifyStorage('saveFailed', failure))

  const currentUserId = () => user.value?.id || null
  let autoSyncTimer: ReturnType<typeof setInterval> | null = null
  let updateCheckTimer: ReturnType<typeof setTimeout> | null = null

  const library = useLibrary({
    isLoggedIn,
    currentUserId,
    locale: () => locale.value,
    registerAllPhraseShortcuts: () => registerAllPhraseShortcuts(),
  })
  const { phrases } = library.members
  const { registerAllPhraseShortcuts, unregisterAllPhraseShortcuts, batchPhraseShortcuts } = usePhraseHotkeys(phrases)
  const chatWindow = useChatWindow()

  // Sign-in state.

  function loadUser(): void {
    const stored = readStoredText(USER_KEY)
    if (!stored) return
    try {
      const record: unknown = JSON.parse(stored)
      if (!isUserRecord(record)) throw new Error('The stored user has no id')
      user.value = record
      isLoggedIn.value = true
      startAutoSync()
    } catch (error) {
      console.error('Failed to load user data:', error)
      removeStored(USER_KEY)
    }
  }

  // Local storage in a folder that cannot be written starts empty at every
  // start, while the credential store still holds the sign-in: the user is
  // then read from the service again, with a fresh access token, rather than
  // shown a guest's program. Answers whether it was.
  async function restoreUserFromService(): Promise<boolean> {
    try {
      if (!(await hasRefreshToken()) || (await storageFolderFault()) === null) return false
      await refreshAccessToken()
      const record: unknown = await fetchSignedInUser()
      if (!isUserRecord(record)) throw new Error('The service sent a user without an id')
      user.value = record
      isLoggedIn.value = true
      startAutoSync()
      return true
    } catch (error) {
      console.warn('Failed to restore the sign-in from the service:', error)
      return false
    }
  }

  async function setUser(record: User): Promise<void> {
    if (!isUserRecord(record)) {
      console.error('Failed to set user:', new Error('The user record has no id'))
      return
    }
    await unregisterAllPhraseShortcuts()
    user.value = record
    isLoggedIn.value = true
    try {
      storeText(USER_KEY, JSON.stringify(record))
      await clearGuidePhrases()
      await getSyncService(record.id)
      await checkLocalStorage()
      try {
        await syncData(true)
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
    startAutoSync()
    await registerAllPhraseShortcuts()
  }

  async function logout(): Promise<void> {
    stopAutoSync()
    const leavingUserId = currentUserId()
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
    await unregisterAllPhraseShortcuts()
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

  // A signed-in user whose local database cannot be opened keeps the
  // library from the service; the user is told once per session.
  async function checkLocalStorage(): Promise<void> {
    if (!isLoggedIn.value || startupNoticeGiven) return
    const failure = (await getSyncService(currentUserId())).openFailure
    if (!failure) return
    startupNoticeGiven = true
    notifyStorage('startupUnwritable', await diagnoseLocalSaveFailure(failure))
  }

  // The service's lists, read now, replace the local copy and the lists in
  // memory; a failure to reach the service is passed on. An import matches
  // against these before it creates anything and after it has finished.
  async function readLibraryFromService(): Promise<void> {
    if (!isLoggedIn.value) throw loginRequired()
    await syncData(true)
  }

  // Synchronisation.

  async function syncData(force = false): Promise<{ success: true } | undefined> {
    if (!isLoggedIn.value) {
      console.warn('Sync skipped: nobody is signed in')
      return undefined
    }
    return logged('同步失败:', async () => {
      await (await getSyncService(currentUserId())).syncAll(force)
      await library.loadAll(true)
      return { success: true as const }
    })
  }

  async function performAutoSync(): Promise<void> {
    if (isSyncing.value || !isLoggedIn.value) return
    isSyncing.value = true
    try {
      await syncData(false)
    } catch (error) {
      console.error('自动同步失败:', error)
    } finally {
      isSyncing.value = false
    }
  }

  function stopAutoSync(): void {
    if (autoSyncTimer !== null) clearInterval(autoSyncTimer)
    autoSyncTimer = null
  }

  function startAutoSync(): void {
    if (!autoSyncEnabled.value || !isLoggedIn.value) return
    stopAutoSync()
    autoSyncTimer = setInterval(() => void performAutoSync(), autoSyncInterval.value)
  }

  // Settings.

  function setLocale(code: string): void {
    locale.value = code
    storeText(LOCALE_STORAGE_KEY, code)
    library.putGuideFirst()
  }

  function updateTranslateSettings(changes: Partial<TranslateSettings>): void {
    translateSettings.value = { ...translateSettings.value, ...changes }
    storeText(TRANSLATE_SETTINGS_KEY, JSON.stringify(translateSettings.value))
  }

  function loadTranslateSettings(): void {
    translateSettings.value = { ...translateSettings.value, ...readStoredTranslateSettings() }
  }

  async function toggleAIReply(): Promise<boolean> {
    const next = !aiReplyEnabled.value
    try {
      await (next ? selectionStart() : selectionStop())
    } catch (error) {
      console.error('Failed to toggle AI reply:', error)
      throw error
    }
    aiReplyEnabled.value = next
    storeFlag(AI_REPLY_KEY, next)
    return next
  }

  // Updates.

  // The start-up check and the settings page's button run this one check:
  // while either runs, the other does nothing. The button passes a report
  // for its own messages.
  async function checkForUpdates(report: UpdateCheckReport = {}): Promise<void> {
    if (isCheckingUpdate.value) return
    isCheckingUpdate.value = true
    try {
      const { checkForUpdate, installUpdate } = await loadUpdateFlow()
      const update = await checkForUpdate()
      if (!update) {
        report.latest?.()
      } else {
        report.found?.(update)
        await installUpdate(update)
      }
    } catch (error) {
      console.error('检测更新失败:', error)
      report.failed?.(error)
    } finally {
      isCheckingUpdate.value = false
    }
  }

  // Data and start-up.

  const clearAllData = () =>
    logged('Failed to clear all data:', async () => {
      await (await getSyncService(currentUserId())).clearAllData()
      library.clearLists()
      await registerAllPhraseShortcuts()
    })

  // Each step handles its own failure, so the sequence always runs through.
  async function init(): Promise<void> {
    const storedLocale = readStoredText(LOCALE_STORAGE_KEY)
    if (storedLocale) locale.value = storedLocale
    loadUser()
    const restored = !isLoggedIn.value && (await restoreUserFromService())
    if (!isLoggedIn.value) {
      try {
        await createGuidePhrases(locale.value)
      } catch (error) {
        console.warn('Failed to create guide phrases:', error)
      }
    }
    try {
      if (isLoggedIn.value && !restored && (await hasRefreshToken())) await refreshAccessToken()
    } catch (error) {
      console.warn('Token refresh at start failed:', error)
    }
    loadTranslateSettings()
    chatWindow.startup.initAutoAttachSwitch()
    await chatWindow.startup.initAttachToBrowser()
    const storedAiReply = readStoredFlag(AI_REPLY_KEY)
    if (storedAiReply !== null) aiReplyEnabled.value = storedAiReply
    await chatWindow.startup.initAlwaysOnTop()
    try {
      await checkLocalStorage()
    } catch (error) {
      console.warn('Failed to check the local library:', error)
    }
    await library.loadAll(true)
    startupLoaded.value = true
    await registerAllPhraseShortcuts()
    chatWindow.members.startAutoAttach()
    if (updateCheckTimer !== null) clearTimeout(updateCheckTimer)
    updateCheckTimer = setTimeout(() => {
      updateCheckTimer = null
      void checkForUpdates()
    }, UPDATE_CHECK_DELAY_MS)
  }

  // Ends the timers the store started: the periodic sync, the attachment
  // poll and the pending start-up update check.
  function stopTimers(): void {
    stopAutoSync()
    chatWindow.stopAutoAttach()
    if (updateCheckTimer !== null) clearTimeout(updateCheckTimer)
    updateCheckTimer = null
  }

  return {
    locale,
    user,
    isLoggedIn,
    translateSettings,
    aiReplyEnabled,
    autoSyncEnabled,
    autoSyncInterval,
    isSyncing,
    isCheckingUpdate,
    startupLoaded,
    storageNotice,
    readLibraryFromService,
    onLocalSaveFailure,
    ...library.members,
    ...chatWindow.members,
    loadUser,
    setUser,
    logout,
    updateUserProfile,
    syncData,
    performAutoSync,
    startAutoSync,
    stopAutoSync,
    stopTimers,
    setLocale,
    updateTranslateSettings,
    loadTranslateSettings,
    toggleAIReply,
    checkForUpdates,
    clearAllData,
    init,
    registerAllPhraseShortcuts,
    unregisterAllPhraseShortcuts,
    batchPhraseShortcuts,
    isValidShortcut,
  }
})

export type AppStore = ReturnType<typeof useAppStore>
