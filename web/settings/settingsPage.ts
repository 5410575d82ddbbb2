// The settings page's own state: what its controls show while it is open,
// its busy flags and its one toast. The page is created anew at every
// opening, so `open` starts from the initial values and runs the opening
// steps again.
import { defineStore } from 'pinia'
import { reactive, ref } from 'vue'
import { app, autostart } from '../host'
import { GLOBAL_HOTKEY_KEY, globalShortcutService } from '../stores/globalShortcutService'
import { readStoredText } from '../stores/storage'
import { useThemeStore } from '../stores/theme'
import { logError } from './errorLine'
import type { ToastType } from './toastKinds'

export type ThemeChoice = 'light' | 'dark' | 'system'

// Shown, never registered, until the user records or clears a hotkey.
export const SHOWN_DEFAULT_HOTKEY = 'Ctrl+Shift+S'

export const useSettingsPageStore = defineStore('settingsPage', () => {
  const selectedTheme = ref<ThemeChoice>('light')
  const autostartEnabled = ref(false)
  const hotkeyText = ref(SHOWN_DEFAULT_HOTKEY)
  const phraseShortcutsOn = ref(true)
  const confirmOpen = ref(false)
  const isImporting = ref(false)
  const version = ref('')
  const toast = reactive({ visible: false, message: '', type: 'info' as ToastType })

  function showToast(message: string, type: ToastType = 'info'): void {
    toast.message = message
    toast.type = type
    toast.visible = true
  }

  function hideToast(): void {
    toast.visible = false
  }

  function reset(): void {
    selectedTheme.value = 'light'
    autostartEnabled.value = false
    hotkeyText.value = SHOWN_DEFAULT_HOTKEY
    phraseShortcutsOn.value = true
    confirmOpen.value = false
    isImporting.value = false
    version.value = ''
    toast.visible = false
    toast.message = ''
    toast.type = 'info'
  }

  // The opening steps; the page is drawn and usable while they run.
  async function open(): Promise<void> {
    reset()
    selectedTheme.value = useThemeStore().isDarkMode ? 'dark' : 'light'
    try {
      version.value = await app.getVersion()
    } catch (error) {
      logError('Failed to get app version:', error)
    }
    try {
      autostartEnabled.value = await autostart.isEnabled()
    } catch (error) {
      logError('Failed to get autostart status:', error)
    }
    try {
      const current = globalShortcutService.getCurrentShortcut()
      const stored = readStoredText(GLOBAL_HOTKEY_KEY)
      if (current) hotkeyText.value = current
      else if (stored) hotkeyText.value = stored
    } catch (error) {
      logError('Failed to get current global shortcut:', error)
    }
    try {
      phraseShortcutsOn.value = globalShortcutService.getPhraseShortcutsEnabled()
    } catch (error) {
      logError('Failed to get phrase shortcuts status:', error)
    }
  }

  return {
    selectedTheme,
    autostartEnabled,
    hotkeyText,
    phraseShortcutsOn,
    confirmOpen,
    isImporting,
    version,
    toast,
    showToast,
    hideToast,
    open,
  }
})

export type SettingsPageStore = ReturnType<typeof useSettingsPageStore>
