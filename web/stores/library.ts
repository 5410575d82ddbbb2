// The library store: the lists and their actions, their synchronisation
// with the service, the phrase hotkeys that follow the phrase list, and the
// notice about the local copy. A guest's library is the guest database; a
// signed-in user's is kept in step with the service.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { diagnoseLocalSaveFailure, onLocalSaveFailure, type LocalSaveFailure } from '../db/localSaveFailure'
import { useAppStore } from './app'
import { logged } from '../host/log'
import { loginRequired, useLibraryLists } from './libraryLists'
import { usePhraseHotkeys } from './phraseHotkeys'
import { useSessionStore } from './session'
import type { StorageNotice } from './storageNotice'
import { getSyncService } from './lazyServices'

export const AUTO_SYNC_INTERVAL_MS = 300_000

export const useLibraryStore = defineStore('library', () => {
  const session = useSessionStore()
  const currentUserId = () => session.user?.id || null
  // Whose library this is: only a signed-in user's may change.
  const isLoggedIn = computed(() => session.isLoggedIn)

  const autoSyncEnabled = ref(true)
  const autoSyncInterval = ref(AUTO_SYNC_INTERVAL_MS)
  const isSyncing = ref(false)
  // True once the first start-up sequence has loaded the lists: the phrase
  // page restores its saved category then.
  const startupLoaded = ref(false)
  // The last word on the local copy of the library, for the shell's toast.
  const storageNotice = ref<StorageNotice | null>(null)
  let storageNoticeSeq = 0
  let startupNoticeGiven = false
  let copyChecked = false
  const notifyStorage = (kind: 'saveFailed' | 'startupUnwritable', failure: LocalSaveFailure) => {
    storageNotice.value = { kind, failure, seq: ++storageNoticeSeq }
  }
  onLocalSaveFailure((failure) => notifyStorage('saveFailed', failure))

  let autoSyncTimer: ReturnType<typeof setInterval> | null = null

  const lists = useLibraryLists({
    isLoggedIn: () => session.isLoggedIn,
    currentUserId,
    locale: () => useAppStore().locale,
    registerAllPhraseShortcuts: () => registerAllPhraseShortcuts(),
  })
  const { registerAllPhraseShortcuts, unregisterAllPhraseShortcuts, batchPhraseShortcuts } = usePhraseHotkeys(
    lists.phrases,
  )

  // A signed-in user whose local database cannot be opened keeps the
  // library from the service; the user is told once per session.
  async function checkLocalStorage(): Promise<void> {
    if (!session.isLoggedIn || startupNoticeGiven) return
    const failure = (await getSyncService(currentUserId())).openFailure
    if (!failure) return
    startupNoticeGiven = true
    notifyStorage('startupUnwritable', await diagnoseLocalSaveFailure(failure))
  }

  // The service's lists, read now, replace the local copy and the lists in
  // memory; a failure to reach the service is passed on. An import matches
  // against these before it creates anything and after it has finished.
  async function readLibraryFromService(): Promise<void> {
    if (!session.isLoggedIn) throw loginRequired()
    await syncData(true)
  }

  // Synchronisation.

  async function syncData(force = false): Promise<{ success: true } | undefined> {
    if (!session.isLoggedIn) {
      console.warn('Sync skipped: nobody is signed in')
      return undefined
    }
    // A fixed log text, kept as written.
    return logged('同步失败:', async () => {
      await (await getSyncService(currentUserId())).syncAll(force)
      await lists.loadAll(true)
      return { success: true as const }
    })
  }

  async function performAutoSync(): Promise<void> {
    if (isSyncing.value || !session.isLoggedIn) return
    isSyncing.value = true
    try {
      await syncData(false)
    } catch (error) {
      // A fixed log text, kept as written.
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
    if (!autoSyncEnabled.value || !session.isLoggedIn) return
    stopAutoSync()
    autoSyncTimer = setInterval(() => void performAutoSync(), autoSyncInterval.value)
  }

  // A signed-in user's local copy that the engine emptied at start (it
  // deletes a database it finds damaged) is read again from the service
  // before the lists are shown; the user is told once, also when the service
  // cannot be reached (the copy stays stale and the next sync reads it).
  // Looked at once per session, at its first start. `localStorageLost`: the
  // signed-in user had to be read from the service, local storage lost it.
  async function readAgainIfCopyLost(localStorageLost: boolean): Promise<void> {
    if (!session.isLoggedIn || copyChecked) return
    copyChecked = true
    const sync = await getSyncService(currentUserId())
    if (!(await sync.localCopyLost(localStorageLost))) return
    let readAgain = true
    try {
      await sync.syncFromServer()
    } catch (error) {
      console.warn('The emptied local copy could not be read again from the service:', error)
      readAgain = false
    }
    storageNotice.value = { kind: 'copyDamaged', readAgain, seq: ++storageNoticeSeq }
  }

  // The start-up's load, after which the phrase page may restore its category.
  async function loadAtStart(userReadFromService = false): Promise<void> {
    try {
      await readAgainIfCopyLost(userReadFromService)
    } catch (error) {
      console.warn('Failed to check the local copy:', error)
    }
    await lists.loadAll(true)
    startupLoaded.value = true
  }

  const clearAllData = () =>
    logged('Failed to clear all data:', async () => {
      await (await getSyncService(currentUserId())).clearAllData()
      lists.clearLists()
      await registerAllPhraseShortcuts()
    })

  return {
    isLoggedIn,
    autoSyncEnabled,
    autoSyncInterval,
    isSyncing,
    startupLoaded,
    storageNotice,
    ...lists,
    loadAtStart,
    checkLocalStorage,
    readLibraryFromService,
    onLocalSaveFailure,
    syncData,
    performAutoSync,
    startAutoSync,
    stopAutoSync,
    clearAllData,
    registerAllPhraseShortcuts,
    unregisterAllPhraseShortcuts,
    batchPhraseShortcuts,
  }
})
