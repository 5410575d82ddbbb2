// The main window's settings (interface language, translation, AI reply)
// and the update check.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { selectionStart, selectionStop } from '../host/commands'
import { LOCALE_STORAGE_KEY } from '../i18n'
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

export const useAppStore = defineStore('app', () => {
  const locale = ref('en')
  const translateSettings = ref<TranslateSettings>({ ...DEFAULT_TRANSLATE_SETTINGS })
  const aiReplyEnabled = ref(false)
  const isCheckingUpdate = ref(false)

  // Settings.

  function loadLocale(): void {
    const stored = readStoredText(LOCALE_STORAGE_KEY)
    if (stored) locale.value = stored
  }

  function setLocale(code: string): void {
    locale.value = code
    storeText(LOCALE_STORAGE_KEY, code)
  }

  function updateTranslateSettings(changes: Partial<TranslateSettings>): void {
    translateSettings.value = { ...translateSettings.value, ...changes }
    storeText(TRANSLATE_SETTINGS_KEY, JSON.stringify(translateSettings.value))
  }

  function loadTranslateSettings(): void {
    translateSettings.value = { ...translateSettings.value, ...readStoredTranslateSettings() }
  }

  function loadAiReply(): void {
    const stored = readStoredFlag(AI_REPLY_KEY)
    if (stored !== null) aiReplyEnabled.value = stored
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

  return {
    locale,
    translateSettings,
    aiReplyEnabled,
    isCheckingUpdate,
    loadLocale,
    setLocale,
    updateTranslateSettings,
    loadTranslateSettings,
    loadAiReply,
    toggleAIReply,
    checkForUpdates,
  }
})
