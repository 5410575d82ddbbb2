import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import * as XLSX from '@e965/xlsx'
import type { Category, Group, Phrase } from '../api/types'
import { HttpStatusError, ServiceUnreachableError } from '../api/serviceFailure'
import { setInterfaceLocale } from '../i18n'
import { lineOf } from '../shell/logger'
import {
  categoryRecord,
  contentOf,
  fakeLibrary,
  groupRecord,
  localCopyFailingAt,
  phraseRecord,
  type FakeLibrary,
} from './fakeLibrary.testkit'
import { applyPhraseSheetRows, type SheetRow } from './phraseSheetImport'
import { bytesToBase64 } from '../host/base64'
import { parseSheetBase64 } from './importParserClient'

const parseSheetBytes = (bytes: Uint8Array, limit: number) => parseSheetBase64(bytesToBase64(bytes), limit)
const readSheetRows = async (bytes: Uint8Array) => (await parseSheetBytes(bytes, 10_000)).rows

let library: FakeLibrary
let toasts: [string, string | undefined][]
const showToast = (message: string, type?: string) => toasts.push([message, type])
const apply = (rows: SheetRow[]) => applyPhraseSheetRows(rows, { library, showToast })
const HEAD = ['Category', 'Group', 'Title', 'Text']
// The lines as the host log gets them.
const errorLines = () => vi.mocked(console.error).mock.calls.map(lineOf)

beforeEach(() => {
  setInterfaceLocale('en')
  toasts = []
  library = fakeLibrary()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => vi.restoreAllMocks())

describe('which rows become phrases', () => {
  it.each<[string, SheetRow[], string[][]]>([
    ['the first row is never imported', [['Sales', 'G', 'T', 'first row']], []],
    ['a full row', [HEAD, ['Sales', 'Welcome', 'Hi', 'Hello']], [['Sales', 'Welcome', 'Hi', 'Hello']]],
    ['an empty group cell takes the category name', [HEAD, ['Sales', '', '', 'x']], [['Sales', 'Sales', '', 'x']]],
    [
      'a missing category goes to the default category',
      [HEAD, [undefined, 'G', '', 'x']],
      [['(default)', 'G', '', 'x']],
    ],
    ['an empty category cell too', [HEAD, ['', 'G', '', 'x']], [['(default)', 'G', '', 'x']]],
    ['a blank category cell too', [HEAD, ['   ', 'G', '', 'x']], [['(default)', 'G', '', 'x']]],
    [
      'without category and group: Imported Phrases',
      [HEAD, ['', '', 'T', 'x']],
      [['(default)', 'Imported Phrases', 'T', 'x']],
    ],
    ['a category of 0 is left out', [HEAD, [0, 'G', '', 'x']], []],
    ['an empty text is left out', [HEAD, ['Sales', 'G', 'T', '']], []],
    ['a text of 0 is left out', [HEAD, ['Sales', 'G', 'T', 0]], []],
    ['a row shorter than four cells is left out', [HEAD, ['Sales', 'G', 'T']], []],
    ['a number category is its decimal text', [HEAD, [2024, 1.5, 3, 42]], [['2024', '1.5', '3', '42']]],
    ['true counts as filled', [HEAD, [true, 'G', false, 'x']], [['true', 'G', '', 'x']]],
    ['names, title and text are trimmed', [HEAD, [' Sales ', ' G ', ' T ', ' x ']], [['Sales', 'G', 'T', 'x']]],
    ['blank rows are passed over', [HEAD, [], ['Sales', 'G', '', 'x'], []], [['Sales', 'G', '', 'x']]],
  ])('%s', async (_, rows, content) => {
    await apply(rows)
    expect(contentOf(library)).toEqual(content)
  })

  it('no usable row: one error toast after the parsing toast, nothing created', async () => {
    await apply([HEAD, ['only', 'A'], ['note in column A']])
    expect(toasts).toEqual([
      ['Parsing marrowkit data...', 'info'],
      ['No valid data rows found in Excel file, please check file format', 'error'],
    ])
    expect(library.calls).toEqual([])
  })
})

describe('matching and creating', () => {
  it('shares a group per category and group name; the same group name in two categories gives two', async () => {
    await apply([HEAD, ['A', 'G', '', '1'], ['A', 'G', '', '2'], ['B', 'G', '', '3'], ['', 'G', '', '4']])
    expect(
      library.groups.map((g) => [g.name, library.categories.find((c) => c.id === g.category_id)?.name ?? null]),
    ).toEqual([
      ['G', 'A'],
      ['G', 'B'],
      ['G', null],
    ])
    expect(toasts).toEqual([
      ['Parsing marrowkit data...', 'info'],
      ['Checking...', 'info'],
      ['Creating 2 categories...', 'info'],
      ['Creating 3 groups...', 'info'],
      ['Importing 4 phrases...', 'info'],
      ['Importing 1 of 4...', 'info'],
      ['Importing 2 of 4...', 'info'],
      ['Importing 3 of 4...', 'info'],
      ['Importing 4 of 4...', 'info'],
      ['Import completed! Successfully imported 4 phrases', 'success'],
    ])
  })

  it('reuses library records by exact name and category, without reloading', async () => {
    const categories: Category[] = [{ id: 'c', name: 'Sales', color: '', sort_order: 0 }]
    const groups: Group[] = [
      { id: 'g-other', name: 'Welcome', color: '', category_id: 'elsewhere', sort_order: 0 },
      { id: 'g', name: 'Welcome', color: '', category_id: 'c', sort_order: 0 },
      { id: 'g-default', name: 'Loose', color: '', category_id: null, sort_order: 1 },
    ]
    library = fakeLibrary({ categories, groups })
    await apply([HEAD, ['Sales', 'Welcome', '', 'a'], ['', 'Loose', '', 'b']])
    expect(library.calls).toEqual([
      'readCategoriesAndGroups',
      'readPhrasesOfGroups g g-default',
      'addPhrase a',
      'addPhrase b',
    ])
    // Nothing but phrases is created, and no toast says otherwise.
    expect(toasts.slice(0, 3)).toEqual([
      ['Parsing marrowkit data...', 'info'],
      ['Checking...', 'info'],
      ['Importing 2 phrases...', 'info'],
    ])
    expect(library.phrases.map((p) => p.group_id)).toEqual(['g', 'g-default'])
  })

  it('the same sheet twice adds every phrase again', async () => {
    const rows = [HEAD, ['A', 'G', '', 'x']]
    await apply(rows)
    await apply(rows)
    expect(library.phrases.map((p) => p.text)).toEqual(['x', 'x'])
    expect(library.groups).toHaveLength(1)
  })

  it('rows of one group with the same text are all added', async () => {
    await apply([HEAD, ['A', 'G', 'English', 'same'], ['A', 'G', '中文', 'same'], ['A', 'G', 'English', 'same']])
    expect(library.phrases.map((p) => p.title)).toEqual(['English', '中文', 'English'])
  })

  it('rows whose category or group cannot be made are counted as failed, for that record by name', async () => {
    library.refuse = { category: (n) => n === 'Bad', group: (n) => n === 'Nope', phrase: (t) => t === 'refused' }
    await apply([
      HEAD,
      ['Bad', 'G', '', 'a'],
      ['Good', 'Nope', '', 'b'],
      ['Good', 'G', 'Titled', 'refused'],
      ['Good', 'Nope', '', 'c'],
      ['Good', 'G', '', 'ok'],
    ])
    expect(contentOf(library)).toEqual([['Good', 'G', '', 'ok']])
    expect(toasts.at(-1)).toEqual([
      'The category "Bad" could not be created (the service refused it): its 1 phrases were not imported. ' +
        'The group "Nope" could not be created (the service refused it): its 2 phrases were not imported. ' +
        'Import completed! Successfully imported 1 phrases, failed 4',
      'error',
    ])
    expect(errorLines()).toEqual([
      'Failed to import a category: refused category Bad',
      'Failed to import a group: refused group Nope',
      'Failed to import a phrase: refused phrase refused',
    ])
  })

  it('every phrase refused (a guest): the result is an error toast', async () => {
    library.refuse = { category: () => true }
    await apply([HEAD, ['A', '', '', 'x'], ['B', '', '', 'y']])
    expect(library.phrases).toEqual([])
    expect(toasts.at(-1)).toEqual([
      'The category "A" could not be created (the service refused it): its 1 phrases were not imported. ' +
        'The category "B" could not be created (the service refused it): its 1 phrases were not imported. ' +
        'Import completed! Successfully imported 0 phrases, failed 2',
      'error',
    ])
  })

  it('a refused phrase is logged once, without its title or text', async () => {
    library.addPhrase = async () => {
      throw new HttpStatusError('Text too long', 400)
    }
    await apply([HEAD, ['A', '', 'Account', 'IBAN DE00 1234']])
    expect(errorLines()).toEqual(['Failed to import a phrase: Text too long'])
  })
})

describe('a sheet whose requests lose their answers', () => {
  // The service holds "same" in the group before the import; the sheet adds
  // it again and that creation is lost before it is carried out, while two
  // others are carried out and answered with no answer or a failure.
  it('counts only what the service gained, reading it before and after, and never resends', async () => {
    const held: Phrase[] = [phraseRecord('p-old', 'same', 'g-old')]
    library.categories = [categoryRecord('c-old', 'A')]
    library.groups = [groupRecord('g-old', 'G', 'c-old')]
    const lost = new Map<string, { error: Error; stored: boolean }>([
      ['same', { error: new ServiceUnreachableError('the server cannot be reached (Recv failure)'), stored: false }],
      [
        'closed after the body',
        { error: new ServiceUnreachableError('the server cannot be reached (Empty reply from server)'), stored: true },
      ],
      ['answered 500', { error: new HttpStatusError('Internal error', 500), stored: true }],
    ])
    const add = library.addPhrase
    library.addPhrase = async (input) => {
      const loss = lost.get(input.text)
      const record = await add(input)
      if (!loss || loss.stored) held.push(record)
      if (!loss) return record
      library.phrases = library.phrases.filter((p) => p !== record)
      throw loss.error
    }
    library.readPhrasesOfGroups = async (groupIds) => {
      library.calls.push(`readPhrasesOfGroups ${groupIds.join(' ')}`)
      library.phrases = held.filter((p) => groupIds.includes(p.group_id!))
    }
    const counts = await apply([
      HEAD,
      ['A', 'G', '', 'same'],
      ['A', 'G', '', 'closed after the body'],
      ['A', 'G', '', 'answered 500'],
      ['A', 'G', '', 'ok'],
    ])
    // The group written into is read before and after; nothing else is.
    expect(library.calls.filter((c) => c.startsWith('read'))).toEqual([
      'readCategoriesAndGroups',
      'readPhrasesOfGroups g-old',
      'readPhrasesOfGroups g-old',
    ])
    expect(library.calls.filter((c) => c.startsWith('addPhrase'))).toHaveLength(4)
    expect(held.map((p) => p.text)).toEqual(['same', 'closed after the body', 'answered 500', 'ok'])
    expect(counts).toEqual({ successCount: 3, failCount: 0, unconfirmedCount: 1 })
    // A sheet run again adds every row again: the report says so, and
    // promises nothing else.
    expect(toasts.at(-1)).toEqual([
      '3 of 4 rows are stored on the service; 1 could not be confirmed because the connection dropped. Importing the same sheet again adds all 4 rows again.',
      'error',
    ])
  })
})

describe('a local write that fails during a sheet import', () => {
  const rows: SheetRow[] = [
    HEAD,
    ['Sales', 'Welcome', '', 'a'],
    ['Support', 'Later', '', 'b'],
    ['Sales', 'Welcome', '', 'c'],
  ]
  const steps = [
    'readCategoriesAndGroups',
    'addCategory Sales',
    'addCategory Support',
    'addGroup Welcome',
    'addGroup Later',
  ]

  it.each<[string, string, string[], number]>([
    ['reading the service first', 'readCategoriesAndGroups', steps.slice(0, 1), 0],
    ['a category', 'addCategory Sales', steps.slice(0, 2), 0],
    ['a group', 'addGroup Welcome', steps.slice(0, 4), 0],
    ['the last group', 'addGroup Later', steps, 0],
  ])('stops at once when it fails after %s', async (_step, failAt, calls, saved) => {
    const listeners = localCopyFailingAt(library, failAt)
    await apply(rows)
    expect(library.calls.filter((c) => !c.startsWith('load'))).toEqual(calls)
    expect(toasts.at(-1)).toEqual([
      `Could not save on this computer: the disk is full. The import stopped; ${saved} of 3 phrases are saved on the service.`,
      'error',
    ])
    expect(listeners.size).toBe(0)
  })
})

describe('reading a workbook', () => {
  function workbookBytes(sheets: [string, XLSX.WorkSheet][], bookType: XLSX.BookType = 'xlsx'): Uint8Array {
    const book = XLSX.utils.book_new()
    for (const [name, sheet] of sheets) XLSX.utils.book_append_sheet(book, sheet, name)
    return new Uint8Array(XLSX.write(book, { type: 'array', bookType }) as ArrayBuffer)
  }

  it('takes the first sheet, whatever its name, over its used range', async () => {
    const first = XLSX.utils.aoa_to_sheet([['h'], ['A', 'G', 'T', 'text']])
    const second = XLSX.utils.aoa_to_sheet([['h'], ['X', 'Y', 'Z', 'other']])
    expect(
      await readSheetRows(
        workbookBytes([
          ['anything', first],
          ['Phrases Data', second],
        ]),
      ),
    ).toEqual([['h'], ['A', 'G', 'T', 'text']])
  })

  it('gives formula results, dates as serial numbers and numbers as numbers, in XLSX and XLS', async () => {
    const sheet: XLSX.WorkSheet = {
      '!ref': 'A1:D2',
      A1: { t: 's', v: 'head' },
      A2: { t: 'n', v: 7, f: '3+4' },
      B2: { t: 'n', v: 45292, z: 'yyyy-mm-dd' },
      C2: { t: 'b', v: true },
      D2: { t: 's', v: '=not a formula' },
    }
    for (const type of ['xlsx', 'biff8'] as const) {
      const rows = await readSheetRows(workbookBytes([['S', sheet]], type))
      expect(rows).toEqual([['head'], [7, 45292, true, '=not a formula']])
    }
  })

  // An XLS workbook has no zip to peek into: it is read no further than the
  // limit allows.
  it('reads no further than one row past the limit and tells how many rows there are', async () => {
    const rows = [HEAD, ...Array.from({ length: 30 }, (_, i) => ['C', 'G', `T${i}`, `text ${i}`])]
    const bytes = workbookBytes([['S', XLSX.utils.aoa_to_sheet(rows)]], 'biff8')
    expect(await parseSheetBytes(bytes, 30)).toEqual({ rows, dataRows: 30 })
    const over = await parseSheetBytes(bytes, 10)
    expect(over.dataRows).toBe(30)
    expect(over.rows).toEqual(rows.slice(0, 12))
  })

  it('refuses from the declared size alone, without reading the rows', async () => {
    const sheet = XLSX.utils.aoa_to_sheet([HEAD, ['C', 'G', 'T', 'text']])
    sheet['!ref'] = 'A1:D200002'
    expect(await parseSheetBytes(workbookBytes([['S', sheet]]), 10_000)).toEqual({ rows: [], dataRows: 200_001 })
  })

  it('a broken workbook fails; a text file is read as one sheet', async () => {
    await expect(readSheetRows(new Uint8Array([0x50, 0x4b, 0x03, 0x04, 1, 2, 3, 4, 5, 6]))).rejects.toThrow()
    expect(await readSheetRows(new TextEncoder().encode('plain text'))).toEqual([['plain text']])
  })
})
