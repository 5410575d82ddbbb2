// The main window's settings (interface language, translation, AI reply),
// the update check, and the start-up sequence that brings up the sign-in,
// the chat-window switches and the library in their order.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { createGuidePhrases } from '../db/guidePhrases'
import { selectionStart, selectionStop } from '../host/commands'
import { storageFolderFault } from '../host/storageFolder'
import { LOCALE_STORAGE_KEY } from '../i18n'
import { useChatWindowStore } from './chatWindow'
import { useLibraryStore } from './library'
import { useSessionStore } from './session'
import { readStoredFlag, readStoredText, storeFlag, storeText } from './storage'
import {
  DEFAULT_TRANSLATE_SETTINGS,
  readStoredTranslateSettings,
  TRANSLATE_SETTINGS_KEY,
  type TranslateSettings,
} from './translateSettings'
import type { UpdateCheckReport } from './updateFlow'
import { loadUpdateFlow } from './lazyServices'

export { TRANSLATE_SETTINGS_KEY, type TranslateSettings } from './translateSettings'

export const AI_REPLY_KEY = 'aiReplyEnabled'
export const UPDATE_CHECK_DELAY_MS = 3000

export const useAppStore = defineStore('app', () => {
  const locale = ref('en')
  const translateSettings = ref<TranslateSettings>({ ...DEFAULT_TRANSLATE_SETTINGS })
  const aiReplyEnabled = ref(false)
  const isCheckingUpdate = ref(false)

  let updateCheckTimer: ReturnType<typeof setTimeout> | null = null

  // Settings.

  function setLocale(code: string): void {
    locale.value = code
    storeText(LOCALE_STORAGE_KEY, code)
    useLibraryStore().putGuideFirst()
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
      // A fixed log text, kept as written.
      console.error('检测更新失败:', error)
      report.failed?.(error)
    } finally {
      isCheckingUpdate.value = false
    }
  }

  // Start-up.

  // Each step handles its own failure, so the sequence always runs through.
  async function init(): Promise<void> {
    const session = useSessionStore()
    const library = useLibraryStore()
    const chatWindow = useChatWindowStore()
    // Local storage's writes wait while the disk is full: asked first, so
    // that a disk full before the start holds the start's writes too.
    await storageFolderFault()
    const storedLocale = readStoredText(LOCALE_STORAGE_KEY)
    if (storedLocale) locale.value = storedLocale
    const restored = await session.restoreSignIn()
    if (!session.isLoggedIn) {
      try {
        await createGuidePhrases(locale.value)
      } catch (error) {
        console.warn('Failed to create guide phrases:', error)
      }
    }
    await session.refreshTokenAtStart(restored)
    loadTranslateSettings()
    chatWindow.initAutoAttachSwitch()
    await chatWindow.initAttachToBrowser()
    const storedAiReply = readStoredFlag(AI_REPLY_KEY)
    if (storedAiReply !== null) aiReplyEnabled.value = storedAiReply
    await chatWindow.initAlwaysOnTop()
    try {
      await library.checkLocalStorage()
    } catch (error) {
      console.warn('Failed to check the local library:', error)
    }
    await library.loadAtStart(restored)
    await library.registerAllPhraseShortcuts()
    chatWindow.startAutoAttach()
    if (updateCheckTimer !== null) clearTimeout(updateCheckTimer)
    updateCheckTimer = setTimeout(() => {
      updateCheckTimer = null
      void checkForUpdates()
    }, UPDATE_CHECK_DELAY_MS)
  }

  // Ends the timers the stores started: the periodic sync, the attachment
  // poll and the pending start-up update check.
  function stopTimers(): void {
    useLibraryStore().stopAutoSync()
    useChatWindowStore().stopAutoAttach()
    if (updateCheckTimer !== null) clearTimeout(updateCheckTimer)
    updateCheckTimer = null
  }

  return {
    locale,
    translateSettings,
    aiReplyEnabled,
    isCheckingUpdate,
    setLocale,
    updateTranslateSettings,
    loadTranslateSettings,
    toggleAIReply,
    checkForUpdates,
    init,
    stopTimers,
  }
})
