import { describe, expect, it } from 'vitest'
import { isAcceptedHotkey, isValidShortcut, shortcutFromKeyPress, type KeyPress } from './hotkeyRule'

const press = (key: string, held: Partial<Omit<KeyPress, 'key'>> = {}): KeyPress => ({
  key,
  ctrlKey: false,
  shiftKey: false,
  altKey: false,
  metaKey: false,
  ...held,
})

describe('a key press as shortcut text', () => {
  it.each<[string, KeyPress, string | null]>([
    [
      'modifiers in fixed order',
      press('s', { metaKey: true, altKey: true, shiftKey: true, ctrlKey: true }),
      'Ctrl+Shift+Alt+Meta+S',
    ],
    ['a letter upper-cased', press('k', { ctrlKey: true }), 'Ctrl+K'],
    ['a function key as named', press('F5', { altKey: true }), 'Alt+F5'],
    ['a named key upper-cased', press('ArrowUp', { ctrlKey: true }), 'Ctrl+ARROWUP'],
    ['the shifted character', press('!', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+!'],
    ['the space bar', press(' ', { ctrlKey: true }), 'Ctrl+SPACE'],
    ['the plus key', press('+', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+PLUS'],
    ['a bare key', press('s'), null],
    ['Escape alone', press('Escape'), null],
    ['a lone modifier', press('Control', { ctrlKey: true }), null],
    ['two modifiers on the way', press('Shift', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift'],
    ['a dead key', press('Dead', { altKey: true }), null],
    ['an unidentified key with two modifiers', press('Unidentified', { ctrlKey: true, altKey: true }), 'Ctrl+Alt'],
  ])('%s', (_, keyPress, text) => {
    expect(shortcutFromKeyPress(keyPress)).toBe(text)
  })
})

describe('what may be registered', () => {
  it.each<[string, boolean, boolean]>([
    ['Ctrl+S', true, true],
    ['Shift+F2', true, true],
    ['Shift+A', true, true],
    ['Ctrl+Shift+S', true, true],
    ['Ctrl+Shift+V', true, true],
    ['Alt+V', true, true],
    ['Ctrl', false, false],
    ['S+D', false, false],
    ['ctrl+s', false, false],
    ['Ctrl+Shift', true, false],
    ['Ctrl+A+B', true, false],
    ['Ctrl+', true, false],
    ['Ctrl+V', true, false],
    ['Ctrl+v', true, false],
    ['Ctrl+ENTER', true, false],
    ['Shift+Enter', true, false],
    ['Alt+RETURN', true, false],
  ])('%s: valid %s, accepted %s', (text, valid, accepted) => {
    expect(isValidShortcut(text)).toBe(valid)
    expect(isAcceptedHotkey(text)).toBe(accepted)
  })
})
