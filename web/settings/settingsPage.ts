// The settings page's own state: what its controls show while it is open,
// its busy flags and its one toast. The page stays mounted between
// openings: `open` reads again what the controls show, `dismiss` closes
// what belongs to one visit (the confirmation, the toast).
import { defineStore } from 'pinia'
import { reactive, ref } from 'vue'
import { app, autostart } from '../host'
import { GLOBAL_HOTKEY_KEY, globalShortcutService } from '../hotkeys/globalShortcutService'
import { readStoredText } from '../preferences/storedValues'
import { useThemeStore } from '../stores/theme'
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
  const toast = reactive({ visible: false, message: '', type: 'info' as ToastType, loginButton: false })

  function showToast(message: string, type: ToastType = 'info'): void {
    toast.message = message
    toast.type = type
    toast.loginButton = false
    toast.visible = true
  }

  // What a guest cannot do, with the Login button that opens the sign-in dialog.
  function showSignInPrompt(message: string): void {
    showToast(message, 'info')
    toast.loginButton = true
  }

  function hideToast(): void {
    toast.visible = false
  }

  function dismiss(): void {
    confirmOpen.value = false
    hideToast()
  }

  // The opening steps; the page is drawn and usable while they run.
  async function open(): Promise<void> {
    dismiss()
    selectedTheme.value = useThemeStore().isDarkMode ? 'dark' : 'light'
    try {
      version.value = await app.getVersion()
    } catch (error) {
      console.error('Failed to get app version:', error)
    }
    try {
      autostartEnabled.value = await autostart.isEnabled()
    } catch (error) {
      console.error('Failed to get autostart status:', error)
    }
    try {
      const current = globalShortcutService.getCurrentShortcut()
      const stored = readStoredText(GLOBAL_HOTKEY_KEY)
      hotkeyText.value = current || stored || SHOWN_DEFAULT_HOTKEY
    } catch (error) {
      console.error('Failed to get current global shortcut:', error)
    }
    try {
      phraseShortcutsOn.value = globalShortcutService.getPhraseShortcutsEnabled()
    } catch (error) {
      console.error('Failed to get phrase shortcuts status:', error)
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
    showSignInPrompt,
    hideToast,
    open,
    dismiss,
  }
})

export type SettingsPageStore = ReturnType<typeof useSettingsPageStore>
