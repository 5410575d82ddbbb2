// What a hotkey text must be, what a recorded or imported hotkey must be, and
// how a key press is written as a shortcut text. Shared by the hotkey service,
// the settings page's recorder, the phrase editor's recorder and the library
// import.

// The modifiers as a shortcut text writes them, in their fixed order.
export const MODIFIERS = ['Ctrl', 'Shift', 'Alt', 'Meta'] as const

// The key names (KeyboardEvent.key) of the modifier keys themselves.
export const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta', 'AltGraph', 'OS'])

// Key names that are modifiers themselves, or carry no key at all.
const NOT_A_MAIN_KEY = new Set([...MODIFIER_KEYS, 'Dead', 'Unidentified', 'Process'])

const isModifier = (part: string) => (MODIFIERS as readonly string[]).includes(part)

// A hotkey text is at least two parts joined by "+", one of them a modifier
// written exactly as "Ctrl", "Shift", "Alt" or "Meta".
export function isValidShortcut(text: string): boolean {
  const parts = text.split('+')
  return parts.length >= 2 && parts.some(isModifier)
}

// Delivery presses Ctrl+V and Return in the chat window; a global grab of
// either would swallow its own keystrokes.
const DELIVERY_KEYS = new Set(['ENTER', 'RETURN'])

export type KeyPress = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>

function mainKeyName(key: string): string {
  if (key === ' ') return 'SPACE'
  if (key === '+') return 'PLUS'
  return key.toUpperCase()
}

// The shortcut text of a key press: the held modifiers in fixed order, then
// the main key's name in upper case. Null while fewer than two parts are held.
export function shortcutFromKeyPress(press: KeyPress): string | null {
  const parts: string[] = []
  if (press.ctrlKey) parts.push('Ctrl')
  if (press.shiftKey) parts.push('Shift')
  if (press.altKey) parts.push('Alt')
  if (press.metaKey) parts.push('Meta')
  if (press.key && !NOT_A_MAIN_KEY.has(press.key)) parts.push(mainKeyName(press.key))
  return parts.length < 2 ? null : parts.join('+')
}

// A hotkey the program may register: a valid shortcut with exactly one main
// key besides its modifiers, and not one of delivery's own keys.
export function isAcceptedHotkey(text: string): boolean {
  if (!isValidShortcut(text)) return false
  const parts = text.split('+')
  const keys = parts.filter((part) => !isModifier(part))
  if (keys.length !== 1 || keys[0].trim() === '') return false
  const key = keys[0].toUpperCase()
  if (DELIVERY_KEYS.has(key)) return false
  const modifiers = parts.filter((part) => part !== keys[0])
  return !(key === 'V' && modifiers.length === 1 && modifiers[0] === 'Ctrl')
}
