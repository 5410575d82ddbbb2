import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import * as XLSX from '@e965/xlsx'
import { base64ToBytes } from '../host/base64'
import { installFakeIpc, refusal, type FakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'
import type { RefusalCode } from '../host/refusal'
import { setInterfaceLocale } from '../i18n'
import { messages } from '../i18n/messages'
import { lineOf } from '../shell/logger'
import { categoryRecord as category, groupRecord as group, phraseRecord as phrase } from '../import/fakeLibrary.testkit'
import { defaultExportName, exportLibrary, phraseSheetRows, type BackupFile } from './libraryExport'

function backupOf(partial: Partial<BackupFile> = {}): BackupFile {
  return {
    phrases: [],
    groups: [],
    categories: [],
    settings: { theme: 'light', language: 'en', alwaysOnTop: false, autostart: false, globalHotkey: 'Ctrl+Shift+S' },
    ...partial,
  }
}

let ipc: FakeIpc
let savePath: string | null
let failing: Record<string, HostAnswer>
const toasts: [string, string | undefined][] = []
const showToast = (message: string, type?: string) => toasts.push([message, type])

function answer(name: string): HostAnswer {
  if (name in failing) return failing[name]
  if (name === 'plugin:dialog|save') return { ok: true, value: savePath }
  return { ok: true, value: null }
}

const written = (op: string) => ipc.requests.filter((r) => r.name === op)
// The error lines as the host log gets them.
const errorLines = () => vi.mocked(console.error).mock.calls.map(lineOf)

beforeEach(() => {
  setInterfaceLocale('en')
  failing = {}
  savePath = '/tmp/out.json'
  toasts.length = 0
  ipc = installFakeIpc(answer)
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => vi.restoreAllMocks())

describe('the JSON backup', () => {
  it('is the three lists and five settings, two-space JSON, non-ASCII as itself, no final line end', async () => {
    const backup = backupOf({
      phrases: [{ ...phrase('p1', '你好\nfile:///tmp/a.png', 'g1', 'Hi'), owner: 'u1' }],
      groups: [group('g1', 'Greetings', null)],
      categories: [],
      settings: { theme: 'system', language: 'zh-CN', alwaysOnTop: true, autostart: false, globalHotkey: '' },
    })
    await exportLibrary({ collect: () => backup, showToast })
    expect(written('plugin:fs|write_text_file')[0].args).toMatchObject({ path: '/tmp/out.json' })
    expect(written('plugin:fs|write_text_file')[0].args.contents).toBe(
      [
        '{',
        '  "phrases": [',
        '    {',
        '      "id": "p1",',
        '      "text": "你好\\nfile:///tmp/a.png",',
        '      "title": "Hi",',
        '      "title_color": null,',
        '      "group_id": "g1",',
        '      "hotkey": null,',
        '      "sort_order": 0,',
        '      "owner": "u1"',
        '    }',
        '  ],',
        '  "groups": [',
        '    {',
        '      "id": "g1",',
        '      "name": "Greetings",',
        '      "color": "",',
        '      "category_id": null,',
        '      "sort_order": 0',
        '    }',
        '  ],',
        '  "categories": [],',
        '  "settings": {',
        '    "theme": "system",',
        '    "language": "zh-CN",',
        '    "alwaysOnTop": true,',
        '    "autostart": false,',
        '    "globalHotkey": ""',
        '  }',
        '}',
      ].join('\n'),
    )
    expect(toasts).toEqual([['Export successful!', 'success']])
    expect(written('show_item_in_folder')[0].args).toEqual({ file_path: '/tmp/out.json' })
  })
})

describe('the save dialog', () => {
  it('proposes the name from the local clock and offers Excel first, then JSON', async () => {
    expect(defaultExportName(new Date(2025, 0, 2, 3, 4, 5))).toBe('Velbrook-backup_20250102_030405')
    expect(defaultExportName(new Date(2024, 11, 31, 23, 59, 59))).toBe('Velbrook-backup_20241231_235959')
    savePath = null
    await exportLibrary({ collect: () => backupOf(), showToast, now: () => new Date(2025, 5, 7, 8, 9, 10) })
    expect(ipc.requests).toEqual([
      {
        name: 'plugin:dialog|save',
        args: {
          default_path: 'Velbrook-backup_20250607_080910',
          filters: [
            { name: 'Excel Files', extensions: ['xlsx'] },
            { name: 'JSON Files', extensions: ['json'] },
          ],
        },
      },
    ])
    expect(toasts).toEqual([])
  })

  it.each([
    ['/tmp/a.json', 'plugin:fs|write_text_file'],
    ['/tmp/A.JSON', 'plugin:fs|write_text_file'],
    ['/tmp/b.xlsx', 'plugin:fs|write_file'],
    ['/tmp/B.XLSX', 'plugin:fs|write_file'],
    ['/tmp/c.txt', null],
    ['/tmp/no-extension', null],
    ['/tmp/dir.v2/file', null],
    ['/tmp/d.xls', null],
  ])('chosen path %s is written with %s', async (path, operation) => {
    savePath = path
    await exportLibrary({ collect: () => backupOf(), showToast })
    const writes = ipc.requests.filter((r) => r.name.startsWith('plugin:fs|'))
    if (operation) {
      expect(writes.map((r) => [r.name, r.args.path])).toEqual([[operation, path]])
      expect(toasts).toEqual([['Export successful!', 'success']])
    } else {
      expect(writes).toEqual([])
      expect(toasts).toEqual([['Unsupported file format, please save as a .json or .xlsx file', 'error']])
      expect(written('show_item_in_folder')).toEqual([])
    }
  })
})

describe('the phrase sheet', () => {
  const categories = [category('c1', 'Sales'), category('c2', 'Support')]
  const groups = [group('g1', 'Welcome', 'c1'), group('g2', 'Defaults', null), group('g3', 'Orphan', 'gone')]

  it.each([
    ['a group in a category', phrase('p', 'T', 'g1', 'Title'), ['Sales', 'Welcome', 'Title', 'T']],
    ['a group of the default category', phrase('p', 'T', 'g2'), ['', 'Defaults', '', 'T']],
    ['a group whose category is gone', phrase('p', 'T', 'g3', ''), ['', 'Orphan', '', 'T']],
    ['no group', phrase('p', 'T', null, 'x'), ['', '', 'x', 'T']],
    ['a group that is not in the list', phrase('p', 'T', 'g9'), ['', '', '', 'T']],
    ['an empty text', phrase('p', '', 'g1'), ['Sales', 'Welcome', '', '']],
  ])('row for %s', (_, p, row) => {
    expect(phraseSheetRows({ phrases: [p], groups, categories })).toEqual([['Category', 'Group', 'Title', 'Text'], row])
  })

  it('is one sheet named in the interface language, every cell a text cell, formulas and line breaks kept as text', async () => {
    await setInterfaceLocale('ko')
    savePath = '/tmp/sheet.xlsx'
    const phrases = [phrase('p1', '=SUM(A1:A2)\nline two', 'g2'), phrase('p2', '00123', 'g1', '@cmd')]
    await exportLibrary({ collect: () => backupOf({ phrases, groups, categories }), showToast })
    const bytes = base64ToBytes(written('plugin:fs|write_file')[0].args.data as string)
    const book = XLSX.read(bytes, { type: 'array' })
    expect(book.SheetNames).toEqual(['구문 데이터'])
    const sheet = book.Sheets['구문 데이터']
    expect(sheet['!ref']).toBe('A1:D3')
    const cells = Object.keys(sheet).filter((k) => !k.startsWith('!'))
    expect(cells).toHaveLength(12)
    expect(cells.filter((k) => sheet[k].t !== 's' || sheet[k].f)).toEqual([])
    const headings = messages.ko.toast.excelHeaders
    expect(XLSX.utils.sheet_to_json(sheet, { header: 1 })).toEqual([
      [headings.primaryCategory, headings.secondaryCategory, headings.phraseTitle, headings.phraseContent],
      ['', 'Defaults', '', '=SUM(A1:A2)\nline two'],
      ['Sales', 'Welcome', '@cmd', '00123'],
    ])
    expect(toasts).toEqual([[messages.ko.toast.exportSuccess, 'success']])
  })

  it('an empty library gives the heading row only', async () => {
    savePath = '/tmp/empty.xlsx'
    await exportLibrary({ collect: () => backupOf(), showToast })
    const book = XLSX.read(base64ToBytes(written('plugin:fs|write_file')[0].args.data as string), { type: 'array' })
    expect(XLSX.utils.sheet_to_json(book.Sheets['Phrases Data'], { header: 1 })).toEqual([
      ['Category', 'Group', 'Title', 'Text'],
    ])
  })

  it('a text over 32,767 characters fails the XLSX export without writing; the JSON export of it works', async () => {
    const backup = backupOf({ phrases: [phrase('p', 'x'.repeat(32768), null)] })
    savePath = '/tmp/long.xlsx'
    await exportLibrary({ collect: () => backup, showToast })
    expect(written('plugin:fs|write_file')).toEqual([])
    expect(toasts).toEqual([['Export failed', 'error']])
    expect(errorLines()).toEqual([
      'Excel导出失败: Text length must not exceed 32767 characters',
      '导出数据失败: Text length must not exceed 32767 characters',
    ])
    toasts.length = 0
    savePath = '/tmp/long.json'
    await exportLibrary({ collect: () => backup, showToast })
    expect(toasts).toEqual([['Export successful!', 'success']])
  })
})

describe('failures', () => {
  // The host's refusal (its text and code) and the toast it gives. The code
  // decides a full disk, never the words: a full disk's words under the code
  // failed are only the cause of a write that failed.
  it.each<[string, string, string, string, RefusalCode, string]>([
    ['the dialog', 'plugin:dialog|save', '/tmp/a.json', 'no dialog', 'failed', 'Export failed'],
    [
      'the text write on a full disk',
      'plugin:fs|write_text_file',
      '/tmp/a.json',
      'Failed to write file /tmp/a.json: No space left on device',
      'disk_full',
      'Export failed: the disk is full.',
    ],
    [
      'the byte write into a folder that takes no files',
      'plugin:fs|write_file',
      '/tmp/a: b.xlsx',
      'Failed to write file /tmp/a: b.xlsx: Permission denied',
      'failed',
      'Export failed: the file cannot be written: permission denied.',
    ],
    [
      'the byte write on a full disk (Windows words)',
      'plugin:fs|write_file',
      'C:\\a.xlsx',
      'Failed to write file C:\\a.xlsx: There is not enough space on the disk.',
      'disk_full',
      'Export failed: the disk is full.',
    ],
    [
      "the text write in a full disk's words, not refused as one",
      'plugin:fs|write_text_file',
      '/tmp/a.json',
      'Failed to write file /tmp/a.json: No space left on device',
      'failed',
      'Export failed: the file cannot be written: No space left on device.',
    ],
    [
      "the byte write in a full disk's Windows words, not refused as one",
      'plugin:fs|write_file',
      'C:\\a.xlsx',
      'Failed to write file C:\\a.xlsx: There is not enough space on the disk.',
      'failed',
      'Export failed: the file cannot be written: There is not enough space on the disk.',
    ],
  ])('a failing %s says why and skips the folder view', async (_, operation, path, hostText, code, toast) => {
    failing[operation] = refusal(hostText, code)
    savePath = path
    await exportLibrary({ collect: () => backupOf(), showToast })
    expect(toasts).toEqual([[toast, 'error']])
    expect(errorLines().at(-1)).toBe(`导出数据失败: ${hostText}`)
    expect(written('show_item_in_folder')).toEqual([])
  })

  it('names the cause in each language', async () => {
    await setInterfaceLocale('ja')
    failing['plugin:fs|write_text_file'] = refusal('Failed to write file /tmp/a.json: Read-only file system')
    await exportLibrary({ collect: () => backupOf(), showToast })
    expect(toasts).toEqual([
      [messages.ja.toast.exportCannotWrite.replace('{reason}', messages.ja.settings.writeCause.readOnly), 'error'],
    ])
  })

  it('a failing folder view keeps the success toast and is logged', async () => {
    failing.show_item_in_folder = refusal('Failed to open file in explorer: no file manager')
    await exportLibrary({ collect: () => backupOf(), showToast })
    expect(toasts).toEqual([['Export successful!', 'success']])
    expect(errorLines()).toEqual(['打开文件位置失败: Failed to open file in explorer: no file manager'])
  })
})
