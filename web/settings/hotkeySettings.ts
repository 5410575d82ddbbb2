// The hotkeys card: the show/hide hotkey recorder, its clear button and the
// phrase-shortcut switch.
import { isAcceptedHotkey, shortcutFromKeyPress, type KeyPress } from '../hotkeys/hotkeyRule'
import { useLibraryStore } from '../stores/library'
import { usePhraseHotkeysStore } from '../stores/phraseHotkeys'
import { globalShortcutService } from '../hotkeys/globalShortcutService'
import type { SettingsPageStore } from './settingsPage'

// The text being registered: a held combination repeats its key-down while
// the first registration is still under way, and must not start a second.
let registering: string | null = null

// Only a text that passes the hotkey rule reaches the service, so the states
// on the way to a combination ("Ctrl+Shift") never release the live hotkey.
export async function recordHotkey(page: SettingsPageStore, press: KeyPress): Promise<void> {
  const text = shortcutFromKeyPress(press)
  if (!text || text === registering) return
  if (!isAcceptedHotkey(text)) {
    console.warn('Invalid shortcut format:', text)
    return
  }
  registering = text
  try {
    await globalShortcutService.register(text)
    page.hotkeyText = text
  } catch (error) {
    console.error('Failed to register hotkey:', error)
  } finally {
    if (registering === text) registering = null
  }
}

export async function clearHotkey(page: SettingsPageStore): Promise<void> {
  try {
    await globalShortcutService.clear()
    page.hotkeyText = ''
  } catch (error) {
    console.error('Failed to clear hotkey:', error)
  }
}

export async function togglePhraseShortcuts(page: SettingsPageStore): Promise<void> {
  const enabled = !page.phraseShortcutsOn
  try {
    await globalShortcutService.setPhraseShortcutsEnabled(enabled)
    page.phraseShortcutsOn = enabled
    if (enabled) await usePhraseHotkeysStore().registerAllPhraseShortcuts(useLibraryStore().phrases)
  } catch (error) {
    console.error('Failed to toggle phrase shortcuts:', error)
  }
}
