// The main window's start-up: brings up the settings, the sign-in, the
// chat-window switches and the library in their order, then checks for
// updates a little later. The one place that orders the other stores at
// start; it runs again after the library was cleared.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { createGuidePhrases } from '../db/guidePhrases'
import { storageFolderFault } from '../host/storageFolder'
import { useAppStore } from './app'
import { useChatWindowStore } from './chatWindow'
import { useLibraryStore } from './library'
import { usePhraseHotkeysStore } from './phraseHotkeys'
import { useSessionStore } from './session'
import { useStorageNoticeStore } from './storageNotice'
import { useSyncStore } from './sync'

export const UPDATE_CHECK_DELAY_MS = 3000

export const useStartupStore = defineStore('startup', () => {
  // True once the first start-up has loaded the lists: the phrase page
  // restores its saved category then.
  const listsLoaded = ref(false)
  let updateCheckTimer: ReturnType<typeof setTimeout> | null = null

  // Each step handles its own failure, so the sequence always runs through.
  async function init(): Promise<void> {
    const app = useAppStore()
    const session = useSessionStore()
    const library = useLibraryStore()
    const chatWindow = useChatWindowStore()
    const storageNotice = useStorageNoticeStore()
    // Local storage's writes wait while the disk is full: asked first, so
    // that a disk full before the start holds the start's writes too.
    await storageFolderFault()
    app.loadLocale()
    const restored = await session.restoreSignIn()
    // Before any step below stores a value of its own.
    if (session.localStorageLost) storageNotice.nameResetSettings()
    useSyncStore().startAutoSync()
    if (!session.isLoggedIn) {
      try {
        await createGuidePhrases(app.locale)
      } catch (error) {
        console.warn('Failed to create guide phrases:', error)
      }
    }
    await session.refreshTokenAtStart(restored)
    app.loadTranslateSettings()
    chatWindow.initAutoAttachSwitch()
    await chatWindow.initAttachToBrowser()
    app.loadAiReply()
    await app.initAlwaysOnTop()
    try {
      await storageNotice.checkLocalStorage()
    } catch (error) {
      console.warn('Failed to check the local library:', error)
    }
    try {
      await storageNotice.readAgainIfCopyLost(session.localStorageLost)
    } catch (error) {
      console.warn('Failed to check the local copy:', error)
    }
    await library.loadAll(true)
    listsLoaded.value = true
    await usePhraseHotkeysStore().registerAllPhraseShortcuts(library.phrases)
    chatWindow.startAutoAttach()
    if (updateCheckTimer !== null) clearTimeout(updateCheckTimer)
    updateCheckTimer = setTimeout(() => {
      updateCheckTimer = null
      void app.checkForUpdates()
    }, UPDATE_CHECK_DELAY_MS)
  }

  // Ends the timers the stores started: the periodic sync, the attachment
  // poll and the pending start-up update check.
  function stopTimers(): void {
    useSyncStore().stopAutoSync()
    useChatWindowStore().stopAutoAttach()
    if (updateCheckTimer !== null) clearTimeout(updateCheckTimer)
    updateCheckTimer = null
  }

  return { listsLoaded, init, stopTimers }
})
