// The main window's settings (interface language, translation, AI reply,
// always on top) and the update check.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { isServiceUnreachable } from '../api/serviceFailure'
import { getCurrentWindow } from '../host'
import { selectionStart, selectionStop } from '../host/commands'
import { LOCALE_STORAGE_KEY } from '../i18n'
import { readStoredFlag, readStoredText, storeFlag, storeText } from '../preferences/storedValues'
import {
  DEFAULT_TRANSLATE_SETTINGS,
  readStoredTranslateSettings,
  TRANSLATE_SETTINGS_KEY,
  type TranslateSettings,
} from '../preferences/translateSettings'
import type { UpdateCheckReport } from '../update/updateFlow'

export { TRANSLATE_SETTINGS_KEY, type TranslateSettings } from '../preferences/translateSettings'

export const AI_REPLY_KEY = 'aiReplyEnabled'
export const ALWAYS_ON_TOP_KEY = 'alwaysOnTop'

// The update flow is fetched from the asset table when a check first runs:
// the first screen draws without it.
const loadUpdateFlow = () => import('../update/updateFlow')

export const useAppStore = defineStore('app', () => {
  const locale = ref('en')
  const translateSettings = ref<TranslateSettings>({ ...DEFAULT_TRANSLATE_SETTINGS })
  const aiReplyEnabled = ref(false)
  const alwaysOnTop = ref(false)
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

  // Applies the stored value to the main window, or stores the window's own
  // when none is stored.
  async function initAlwaysOnTop(): Promise<void> {
    try {
      const stored = readStoredFlag(ALWAYS_ON_TOP_KEY)
      if (stored !== null) {
        alwaysOnTop.value = stored
        await getCurrentWindow().setAlwaysOnTop(stored)
      } else {
        alwaysOnTop.value = (await getCurrentWindow().isAlwaysOnTop()) === true
        storeFlag(ALWAYS_ON_TOP_KEY, alwaysOnTop.value)
      }
    } catch (error) {
      console.error('Failed to initialize always on top status:', error)
    }
  }

  async function toggleAlwaysOnTop(): Promise<void> {
    alwaysOnTop.value = !alwaysOnTop.value
    try {
      await getCurrentWindow().setAlwaysOnTop(alwaysOnTop.value)
      storeFlag(ALWAYS_ON_TOP_KEY, alwaysOnTop.value)
    } catch (error) {
      console.error('Failed to toggle always on top:', error)
      alwaysOnTop.value = !alwaysOnTop.value
      throw error
    }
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
      // A fixed log text, kept as written. Without a network (the release
      // site gave no answer) the check cannot run, which an offline start
      // expects: a warning, the lowest level the page's log forwarding keeps.
      if (isServiceUnreachable(error)) console.warn('检测更新失败:', error)
      else console.error('检测更新失败:', error)
      report.failed?.(error)
    } finally {
      isCheckingUpdate.value = false
    }
  }

  return {
    locale,
    translateSettings,
    aiReplyEnabled,
    alwaysOnTop,
    isCheckingUpdate,
    loadLocale,
    setLocale,
    updateTranslateSettings,
    loadTranslateSettings,
    loadAiReply,
    toggleAIReply,
    initAlwaysOnTop,
    toggleAlwaysOnTop,
    checkForUpdates,
  }
})
