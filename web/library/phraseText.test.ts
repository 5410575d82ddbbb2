import { describe, expect, it } from 'vitest'
import {
  addAttachmentLines,
  displayText,
  readAttachments,
  removeAttachment,
  textAfterEdit,
  writeBack,
} from './phraseText'

describe('reading a stored phrase text', () => {
  it.each([
    ['message then attachment', 'Hello\nfile:///tmp/a.png', 'Hello', ['a.png']],
    ['attachment before the message', 'file:///tmp/a.png\nHello', '\nHello', ['a.png']],
    ['attachment between message lines', 'one\nfile:///tmp/a.png\ntwo', 'one\ntwo', ['a.png']],
    ['run in the middle of a line', 'see file:///tmp/a b.txt', 'see ', ['a b.txt']],
    ['CRLF line endings', 'Hi\r\nfile:///tmp/a.png\r\nfile:///tmp/b.pdf', 'Hi', ['a.png', 'b.pdf']],
    ['backslash path', 'x\nfile://C:\\Users\\me\\doc.pdf', 'x', ['doc.pdf']],
    ['trailing separator', 'x\nfile:///tmp/dir/', 'x', ['Unknown File']],
    ['bare prefix is no attachment', 'x file://', 'x file://', []],
    ['attachments only', 'file:///a.png\nfile:///b.png', '', ['a.png', 'b.png']],
  ])('%s', (_, text, display, names) => {
    expect(displayText(text)).toBe(display)
    expect(readAttachments(text).map((a) => a.fileName)).toEqual(names)
  })

  it('keeps the whole line as the attachment path', () => {
    expect(readAttachments('Hi\r\nfile:///tmp/a.png\r\n')).toEqual([
      { filePath: 'file:///tmp/a.png', fileName: 'a.png' },
    ])
  })
})

describe('writing the display text back', () => {
  it.each([
    ['message and two lines', 'Hello', ['file:///a.png', 'file:///b.pdf'], 'Hello\nfile:///a.png\nfile:///b.pdf'],
    ['blank message is replaced', '  ', ['file:///a.png', 'file:///b.pdf'], 'file:///a.png\nfile:///b.pdf'],
    ['no attachments', 'Hello\n', [], 'Hello\n'],
  ])('%s', (_, display, lines, text) => {
    expect(
      writeBack(
        display,
        lines.flatMap((line) => readAttachments(line)),
      ),
    ).toBe(text)
  })

  it.each([
    'Hello\nfile:///tmp/a.png',
    'file:///a.png\nHello',
    'one\nfile:///a.png\ntwo\r\nfile://C:\\b.txt',
    'see file:///x y\nmore',
    'file:///a.png',
    'plain text only',
  ])('round trip of %j is stable', (stored) => {
    const once = writeBack(displayText(stored), readAttachments(stored))
    expect(displayText(once)).toBe(displayText(stored))
    expect(readAttachments(once)).toEqual(readAttachments(stored))
    expect(writeBack(displayText(once), readAttachments(once))).toBe(once)
  })
})

describe('edits', () => {
  it.each([
    ['typing after the message', 'Hello\nfile:///a.png', 'Hello world', 'Hello world\nfile:///a.png'],
    ['typing before an attachment that led', 'file:///a.png\nHi', 'X\nHi', 'X\nHi\nfile:///a.png'],
    ['typed run becomes an attachment', 'Hi\nfile:///a.png', 'Hi file:///b.txt', 'Hi \nfile:///b.txt\nfile:///a.png'],
    ['emptying the box keeps attachments', 'Hi\nfile:///a.png', '', 'file:///a.png'],
  ])('%s', (_, stored, display, text) => {
    expect(textAfterEdit(stored, display)).toBe(text)
  })

  it('adds new attachment lines once and keeps the message first', () => {
    const text = addAttachmentLines('Hi\nfile:///a.png', ['file:///a.png', 'file:///b.png', 'file:///b.png'])
    expect(text).toBe('Hi\nfile:///a.png\nfile:///b.png')
  })

  it('removes one attachment by position', () => {
    expect(removeAttachment('Hi\nfile:///a.png\nfile:///b.png', 0)).toBe('Hi\nfile:///b.png')
    expect(removeAttachment('file:///a.png', 0)).toBe('')
  })
})
