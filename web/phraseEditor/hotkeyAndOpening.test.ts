import { describe, expect, it } from 'vitest'
import { opensDirectly } from '../library/attachmentOpening'
import { recordKeyPress } from '../hotkeys/recording'

const press = (key: string, mods: string = '') => ({
  key,
  ctrlKey: mods.includes('c'),
  shiftKey: mods.includes('s'),
  altKey: mods.includes('a'),
  metaKey: mods.includes('m'),
})

describe('recording a phrase hotkey', () => {
  it.each([
    [press('K', 'cs'), { hotkey: 'Ctrl+Shift+K' }],
    [press('1', 'a'), { hotkey: 'Alt+1' }],
    [press('ArrowUp', 'c'), { hotkey: 'Ctrl+ARROWUP' }],
    [press(' ', 'c'), { hotkey: 'Ctrl+SPACE' }],
    [press('v', 'cs'), { hotkey: 'Ctrl+Shift+V' }],
    [press('Shift', 's'), null],
    [press('k'), null],
    [press('Shift', 'cs'), { refused: 'needsKey' }],
    [press('Dead', 'c'), { refused: 'unsupportedKey' }],
    [press('Process', 'c'), { refused: 'unsupportedKey' }],
    [press('Unidentified', 'a'), { refused: 'unsupportedKey' }],
    [press('CapsLock', 'c'), { refused: 'unsupportedKey' }],
    [press('Dead'), null],
    [press('v', 'c'), { refused: 'reserved' }],
    [press('Enter', 'c'), { refused: 'reserved' }],
    [press('Enter', 'cs'), { refused: 'reserved' }],
  ])('%o gives %o', (event, outcome) => {
    expect(recordKeyPress(event)).toEqual(outcome)
  })
})

describe('opening an attachment', () => {
  it.each([
    ['/home/me/report.PDF', true],
    ['C:\\Users\\me\\photo.jpeg', true],
    ['/tmp/song.mp3', true],
    ['/tmp/run.sh', false],
    ['C:\\tools\\setup.exe', false],
    ['C:\\Users\\me\\link.lnk', false],
    ['/tmp/script.desktop', false],
    ['/tmp/noextension', false],
    ['/tmp/.bashrc', false],
    ['/tmp/dir.pdf/evil', false],
  ])('%s opens directly: %s', (path, expected) => {
    expect(opensDirectly(path)).toBe(expected)
  })
})
