import { describe, expect, it } from 'vitest'
import { attachments, isImageLink, isNetworkPath, messageText } from './attachments'

describe('attachment reading', () => {
  it.each([
    {
      name: 'message then attachment lines',
      text: 'Hello\nfile:///tmp/a.png\nfile:///tmp/b.pdf',
      message: 'Hello',
      found: [
        { path: '/tmp/a.png', fileName: 'a.png', isImage: true },
        { path: '/tmp/b.pdf', fileName: 'b.pdf', isImage: false },
      ],
    },
    {
      name: 'an occurrence in the middle of a line takes the rest of the line',
      text: 'See file://C:/x/report.docx and more\nbye',
      message: 'See \nbye',
      found: [{ path: 'C:/x/report.docx and more', fileName: 'report.docx and more', isImage: false }],
    },
    {
      name: 'mixed separators: the name follows the last one of either kind',
      text: 'file://C:\\Users\\me/pics\\cat.JPG',
      message: '',
      found: [{ path: 'C:\\Users\\me/pics\\cat.JPG', fileName: 'cat.JPG', isImage: true }],
    },
    {
      name: 'a carriage return before a line feed ends the path',
      text: 'Hi\r\nfile:///tmp/a.png\r\nfile:///tmp/b.txt\r\n',
      message: 'Hi',
      found: [
        { path: '/tmp/a.png', fileName: 'a.png', isImage: true },
        { path: '/tmp/b.txt', fileName: 'b.txt', isImage: false },
      ],
    },
    {
      name: 'line breaks left inside the message stay',
      text: 'one\nfile:///a.gif\ntwo',
      message: 'one\n\ntwo',
      found: [{ path: '/a.gif', fileName: 'a.gif', isImage: true }],
    },
    { name: '"file://" alone is no attachment', text: 'file://', message: 'file://', found: [] },
    { name: 'an empty text', text: '', message: '', found: [] },
    { name: 'a missing text', text: null, message: '', found: [] },
  ])('$name', ({ text, message, found }) => {
    expect(messageText(text)).toBe(message)
    expect(attachments(text)).toEqual(found)
  })

  it.each([
    ['/a/b.PNG', true],
    ['/a/b.jpeg', true],
    ['/a/b.webp', true],
    ['/a/b.svg', true],
    ['/a/b.png.txt', false],
    ['/a/noextension', false],
    ['/a.dir/file', false],
  ])('image link %s: %s', (path, expected) => {
    expect(isImageLink(path)).toBe(expected)
  })

  it.each([
    ['//server/share/a.png', true],
    ['\\\\server\\share\\a.png', true],
    ['\\/server/a.png', true],
    ['/tmp/a.png', false],
    ['C:\\a.png', false],
  ])('network path %s: %s', (path, expected) => {
    expect(isNetworkPath(path)).toBe(expected)
  })
})
