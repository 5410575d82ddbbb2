// System-wide hotkeys of the main window: one show/hide hotkey and one hotkey
// per phrase, registered with the host's global-shortcut service. The host
// calls a handler on the press and again on the release; both handlers act on
// the press only, so a held key fires once.
import { getCurrentWindow, globalShortcut } from '../host'
import type { ShortcutEvent } from '../host/globalShortcut'
import { isValidShortcut } from './hotkeyRule'
import { readStoredFlag, readStoredText, removeStored, storeFlag, storeText } from '../preferences/storedValues'
import { callWindowHook } from '../host/windowHooks'

export const GLOBAL_HOTKEY_KEY = 'globalHotkey'
export const PHRASE_SHORTCUTS_ENABLED_KEY = 'phraseShortcutsEnabled'
// Quiet time after a toggle or a phrase send, in milliseconds. Measured by
// comparing times at the next press, never by a timer: the engine throttles
// a hidden page's timers to about a second, which would swallow a press that
// comes soon after hiding the window.
export const TOGGLE_GUARD_MS = 200

export interface PhraseShortcut {
  phraseText: string
  phraseId: string
}

const isPress = (event: ShortcutEvent) => event.state === 'Pressed'

export class GlobalShortcutService {
  currentShortcut: string | null = null
  isInitialized = false
  isToggling = false
  // When the last toggle ended (performance.now()); -Infinity before any.
  private toggleEndedAt = -Infinity
  phraseShortcuts = new Map<string, PhraseShortcut>()
  phraseShortcutsEnabled = true
  phraseShortcutDebounceMap = new Set<string>()
  // When each phrase hotkey's last send ended.
  private phraseSendEndedAt = new Map<string, number>()
  phraseShortcutDebounceDelay = TOGGLE_GUARD_MS

  async init(): Promise<void> {
    if (this.isInitialized) return
    const saved = readStoredText(GLOBAL_HOTKEY_KEY)
    if (saved) {
      try {
        await this.register(saved)
      } catch (error) {
        console.error('Failed to register saved shortcut on init:', error)
      }
    }
    const enabled = readStoredFlag(PHRASE_SHORTCUTS_ENABLED_KEY)
    if (enabled !== null) this.phraseShortcutsEnabled = enabled
    this.isInitialized = true
  }

  // Makes `hotkey` the show/hide hotkey. A phrase that held the combination
  // loses it: the show/hide hotkey wins. When the platform refuses the new
  // combination, the previous one is registered again.
  async register(hotkey: string): Promise<boolean> {
    if (hotkey === this.currentShortcut) return true
    const previous = this.currentShortcut
    try {
      if (previous) await this.unregister()
      if (await globalShortcut.isRegistered(hotkey)) {
        await globalShortcut.unregister(hotkey)
        this.dropPhraseEntry(hotkey)
      }
      await this.grabToggle(hotkey)
      this.currentShortcut = hotkey
      storeText(GLOBAL_HOTKEY_KEY, hotkey)
      return true
    } catch (error) {
      console.error(`Failed to register global shortcut ${hotkey}:`, error)
      if (previous && this.currentShortcut === null) await this.restore(previous)
      throw error
    }
  }

  private grabToggle(hotkey: string): Promise<void> {
    return globalShortcut.register(hotkey, (event) => {
      if (isPress(event)) void this.toggleWindowVisibility()
    })
  }

  private async restore(hotkey: string): Promise<void> {
    try {
      await this.grabToggle(hotkey)
      this.currentShortcut = hotkey
    } catch (error) {
      console.error(`Failed to restore global shortcut ${hotkey}:`, error)
    }
  }

  async unregister(): Promise<boolean | undefined> {
    const hotkey = this.currentShortcut
    if (!hotkey) return undefined
    try {
      if (await globalShortcut.isRegistered(hotkey)) await globalShortcut.unregister(hotkey)
      this.currentShortcut = null
      return true
    } catch (error) {
      console.error(`Failed to unregister global shortcut ${hotkey}:`, error)
      throw error
    }
  }

  async clear(): Promise<void> {
    await this.unregister()
    removeStored(GLOBAL_HOTKEY_KEY)
  }

  getCurrentShortcut(): string | null {
    return this.currentShortcut
  }

  isValidShortcut(text: string): boolean {
    return isValidShortcut(text)
  }

  // Visible and not minimised: hide; otherwise restore, show and focus.
  async toggleWindowVisibility(): Promise<void> {
    if (this.isToggling || performance.now() - this.toggleEndedAt < TOGGLE_GUARD_MS) return
    this.isToggling = true
    try {
      const win = getCurrentWindow()
      const visible = await win.isVisible()
      const minimized = await win.isMinimized()
      if (visible && !minimized) {
        await win.hide()
      } else {
        if (minimized) await win.unminimize()
        await win.show()
        await win.setFocus()
      }
    } catch (error) {
      console.error('Failed to toggle window visibility:', error)
    } finally {
      this.toggleEndedAt = performance.now()
      this.isToggling = false
    }
  }

  async registerPhraseShortcut(hotkey: string, text: string, phraseId: string): Promise<boolean> {
    if (!this.phraseShortcutsEnabled) return false
    if (this.phraseShortcuts.has(hotkey)) {
      console.warn(`Phrase shortcut ${hotkey} is already registered`)
      return false
    }
    if (hotkey === this.currentShortcut) {
      console.warn(`Phrase shortcut ${hotkey} is the show/hide hotkey`)
      return false
    }
    try {
      await globalShortcut.register(hotkey, (event) => {
        if (isPress(event) && this.phraseShortcutsEnabled) void this.sendPhraseTextWithDebounce(hotkey, text, phraseId)
      })
      this.phraseShortcuts.set(hotkey, { phraseText: text, phraseId })
      return true
    } catch (error) {
      console.error(`Failed to register phrase shortcut ${hotkey}:`, error)
      return false
    }
  }

  async unregisterPhraseShortcut(hotkey: string): Promise<boolean> {
    if (!this.phraseShortcuts.has(hotkey)) return false
    // The show/hide hotkey took this combination over: only the entry goes.
    if (hotkey === this.currentShortcut) {
      this.dropPhraseEntry(hotkey)
      return true
    }
    try {
      if (await globalShortcut.isRegistered(hotkey)) await globalShortcut.unregister(hotkey)
      this.dropPhraseEntry(hotkey)
      return true
    } catch (error) {
      console.error(`Failed to unregister phrase shortcut ${hotkey}:`, error)
      return false
    }
  }

  async unregisterAllPhraseShortcuts(): Promise<void> {
    for (const hotkey of [...this.phraseShortcuts.keys()]) await this.unregisterPhraseShortcut(hotkey)
  }

  setPhraseShortcutsEnabled(enabled: boolean): Promise<void> {
    this.phraseShortcutsEnabled = enabled
    storeFlag(PHRASE_SHORTCUTS_ENABLED_KEY, enabled)
    return enabled ? Promise.resolve() : this.unregisterAllPhraseShortcuts()
  }

  getPhraseShortcutsEnabled(): boolean {
    return this.phraseShortcutsEnabled
  }

  async sendPhraseTextWithDebounce(hotkey: string, text: string, _phraseId: string): Promise<void> {
    if (this.phraseShortcutDebounceMap.has(hotkey)) return
    const endedAt = this.phraseSendEndedAt.get(hotkey)
    if (endedAt !== undefined && performance.now() - endedAt < this.phraseShortcutDebounceDelay) return
    this.phraseShortcutDebounceMap.add(hotkey)
    try {
      await this.sendPhraseText(text)
      this.phraseSendEndedAt.set(hotkey, performance.now())
    } catch (error) {
      console.error(`Failed to send phrase text with debounce for ${hotkey}:`, error)
      this.phraseSendEndedAt.delete(hotkey)
    } finally {
      this.phraseShortcutDebounceMap.delete(hotkey)
    }
  }

  // Through the shell's hook, which sends to the attached window and shows
  // the outcome; before the shell has mounted there is nobody to send.
  async sendPhraseText(text: string): Promise<void> {
    try {
      if (!(await callWindowHook('sendPhraseText', text))) console.warn('The phrase send hook is not installed yet')
    } catch (error) {
      console.error('Failed to send phrase text:', error)
    }
  }

  private dropPhraseEntry(hotkey: string): void {
    this.phraseShortcuts.delete(hotkey)
    this.phraseShortcutDebounceMap.delete(hotkey)
    this.phraseSendEndedAt.delete(hotkey)
  }
}

export const globalShortcutService = new GlobalShortcutService()
