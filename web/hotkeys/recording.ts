// What the phrase editor's recorder makes of one key press: a new hotkey, a
// refusal with the reason shown under the field, or nothing (a lone key).
import { isAcceptedHotkey, MODIFIER_KEYS, shortcutFromKeyPress, type KeyPress } from './hotkeyRule'

export type Refusal = 'needsKey' | 'unsupportedKey' | 'reserved'
export type Recording = { hotkey: string } | { refused: Refusal } | null

// Keys the hotkey service has no grab for.
const UNSUPPORTED_KEYS = new Set(['Dead', 'Process', 'Unidentified', 'CapsLock', 'NumLock', 'ScrollLock', 'Compose'])

export const REFUSAL_TEXT_KEYS: Record<Refusal, string> = {
  needsKey: 'phrases.hotkeyNeedsKey',
  unsupportedKey: 'phrases.hotkeyUnsupportedKey',
  reserved: 'phrases.hotkeyReserved',
}

export function recordKeyPress(press: KeyPress): Recording {
  const held = press.ctrlKey || press.shiftKey || press.altKey || press.metaKey
  if (UNSUPPORTED_KEYS.has(press.key)) return held ? { refused: 'unsupportedKey' } : null
  const text = shortcutFromKeyPress(press)
  if (!text) return null
  if (MODIFIER_KEYS.has(press.key)) return { refused: 'needsKey' }
  if (!isAcceptedHotkey(text)) {
    console.warn('Invalid shortcut format:', text)
    return { refused: 'reserved' }
  }
  return { hotkey: text }
}
