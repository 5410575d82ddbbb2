import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { HttpStatusError, ServiceUnreachableError } from '../api/serviceFailure'
import type { Group, Phrase } from '../api/types'
import { bytesToBase64 } from '../host/base64'
import { installFakeIpc, refusal, type FakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'
import { setInterfaceLocale } from '../i18n'
import { messages } from '../i18n/messages'
import { lineOf } from '../shell/logger'
import {
  categoryRecord,
  contentOf,
  fakeLibrary,
  groupRecord,
  localCopyFailingAt,
  type FakeLibrary,
} from './fakeLibrary.testkit'
import { importLibrary } from './libraryImport'

let ipc: FakeIpc
let chosen: string | null
let fileText: string
let fileBytes: Uint8Array
// The size the host reports for the chosen file; by default that of its content.
let fileSize: number | null
let failing: Record<string, string>
let toasts: [string, string | undefined][]
let library: FakeLibrary
const page = { isImporting: false }
const showToast = (message: string, type?: string) => toasts.push([message, type])
const showSignInPrompt = (message: string) => toasts.push([message, 'with Login'])

function answer(name: string): HostAnswer {
  if (name in failing) return refusal(failing[name])
  if (name === 'plugin:dialog|open') return { ok: true, value: chosen }
  if (name === 'plugin:fs|read_text_file') return { ok: true, value: fileText }
  if (name === 'plugin:fs|read_file') return { ok: true, value: bytesToBase64(fileBytes) }
  if (name === 'plugin:fs|stat') {
    const size = fileSize ?? (chosen?.endsWith('.json') ? new TextEncoder().encode(fileText).length : fileBytes.length)
    return { ok: true, value: { size, is_file: true, is_directory: false } }
  }
  return { ok: true, value: null }
}

// The lines as the host log gets them.
const errorLines = () => vi.mocked(console.error).mock.calls.map(lineOf)
const run = () => importLibrary({ library, showToast, showSignInPrompt, page })
const backup = (value: unknown) => {
  fileText = JSON.stringify(value)
  chosen = '/tmp/backup.json'
}

const noAnswer = () => new ServiceUnreachableError('the server cannot be reached (Recv failure)')
const category = (id: string, name: string) => categoryRecord(id, name, '#111111')
const group = (id: string, name: string, category_id: string | null) => groupRecord(id, name, category_id, '#222222')

beforeEach(() => {
  setInterfaceLocale('en')
  failing = {}
  toasts = []
  chosen = '/tmp/backup.json'
  fileText = ''
  fileBytes = new Uint8Array()
  fileSize = null
  page.isImporting = false
  library = fakeLibrary()
  ipc = installFakeIpc(answer)
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => vi.restoreAllMocks())

describe('a backup that fails its check', () => {
  it.each([
    ['not JSON', '{"phrases": [', 'This file is not a Velbrook backup.'],
    ['null', 'null', 'This file is not a Velbrook backup.'],
    ['a text', '"phrases"', 'This file is not a Velbrook backup.'],
    ['an array', '[{"text": "a"}]', 'This file is not a Velbrook backup.'],
    ['no phrases', '{"groups": []}', 'This file is not a Velbrook backup.'],
    ["another program's JSON", '{"name": "app", "version": "1.0.0"}', 'This file is not a Velbrook backup.'],
    ['phrases not a list', '{"phrases": {"text": "a"}}', 'phrases must be an array'],
    ['groups not a list', '{"phrases": [], "groups": "g"}', 'groups must be an array'],
    ['categories not a list', '{"phrases": [], "categories": 5}', 'categories must be an array'],
    ['an empty text', '{"phrases": [{"text": "a"}, {"text": ""}]}', 'Phrase 2 is missing a valid text field'],
    ['a null element', '{"phrases": [{"text": "a"}, {"text": "b"}, null]}', 'Phrase 3 is missing a valid text field'],
    ['a number as text', '{"phrases": [{"text": 7}]}', 'Phrase 1 is missing a valid text field'],
    ['a list as element', '{"phrases": [["a"]]}', 'Phrase 1 is missing a valid text field'],
  ])('%s: the reason is the last toast, nothing is created', async (_, text, shown) => {
    fileText = text
    await run()
    expect(toasts).toEqual([
      ['JSON import failed', 'error'],
      [shown, 'error'],
    ])
    expect(library.calls).toEqual([])
    expect(page.isImporting).toBe(false)
    // One line for the one failure.
    expect(errorLines()).toEqual([`Import failed: The backup failed its check: ${shown}`])
  })

  it.each([
    ['groups null', { groups: null }],
    ['groups false', { groups: false }],
    ['categories 0', { categories: 0 }],
    ['categories empty text', { categories: '' }],
  ])('%s counts as an empty list', async (_, members) => {
    backup({ phrases: [{ text: 'hello' }], ...members })
    await run()
    expect(contentOf(library)).toEqual([['(default)', 'Imported Phrases', '', 'hello']])
    expect(toasts.at(-1)).toEqual(['Import completed! Successfully imported 1 phrases', 'success'])
  })
})

describe('applying a backup', () => {
  const file = {
    phrases: [
      { id: 'p1', text: 'Hello', title: 'Greet', title_color: '#ff0000', group_id: 'g1', hotkey: 'Ctrl+Shift+H' },
      { id: 'p2', text: 'Bye', title: '', group_id: 'g2', hotkey: '' },
    ],
    groups: [
      { id: 'g1', name: 'Welcome', color: '#00ff00', category_id: 'c1' },
      { id: 'g2', name: 'Welcome', color: '#0000ff', category_id: null },
    ],
    categories: [{ id: 'c1', name: 'Sales', color: '#abcdef' }],
    settings: { theme: 'dark' },
  }

  it('creates in file order, one group per name and category, and shows the steps in turn', async () => {
    backup(file)
    await run()
    // One read of the categories and groups first; no list is read again,
    // nor the phrases of groups the import made.
    expect(library.calls).toEqual([
      'readCategoriesAndGroups',
      'addCategory Sales',
      'addGroup Welcome',
      'addGroup Welcome',
      'addPhrase Hello',
      'addPhrase Bye',
    ])
    expect(contentOf(library)).toEqual([
      ['Sales', 'Welcome', 'Greet', 'Hello'],
      ['(default)', 'Welcome', '', 'Bye'],
    ])
    expect(library.phrases[0]).toMatchObject({ title_color: '#ff0000', hotkey: 'Ctrl+Shift+H' })
    expect(library.groups.map((g) => g.color)).toEqual(['#00ff00', '#0000ff'])
    expect(toasts).toEqual([
      ['Checking...', 'info'],
      ['Creating 1 categories...', 'info'],
      ['Creating 2 groups...', 'info'],
      ['Importing 2 phrases...', 'info'],
      ['Importing 1 of 2...', 'info'],
      ['Importing 2 of 2...', 'info'],
      ['Import completed! Successfully imported 2 phrases', 'success'],
    ])
  })

  it('the same backup twice reuses every category and group, skips every phrase and says so, not green', async () => {
    backup(file)
    await run()
    library.calls = []
    toasts = []
    await run()
    // Only the phrases of the groups it writes into are read.
    expect(library.calls).toEqual(['readCategoriesAndGroups', 'readPhrasesOfGroups g-2 g-3'])
    expect(library.phrases).toHaveLength(2)
    // Nothing is created, and no toast says something is.
    expect(toasts).toEqual([
      ['Checking...', 'info'],
      ['All 2 phrases are already in your library; nothing was imported.', 'info'],
    ])
  })

  it('a text twice in one group of the file is created once, even with several creations in flight', async () => {
    backup({ phrases: [{ text: 'same' }, { text: 'other' }, { text: 'same' }] })
    await run()
    expect(library.calls.filter((c) => c.startsWith('addPhrase'))).toEqual(['addPhrase same', 'addPhrase other'])
    expect(toasts.at(-1)).toEqual(['Imported 2 new phrases; 1 were already there.', 'success'])
  })

  it('a backup without groups fills one Imported Phrases group of the default category, made once', async () => {
    await setInterfaceLocale('ja')
    backup({ phrases: [{ text: 'a' }, { text: 'b', group_id: 'nowhere' }] })
    await run()
    await run()
    const imported = library.groups.filter((g) => g.category_id === null)
    expect(imported).toHaveLength(1)
    expect(imported[0]).toMatchObject({ color: '#3B82F6', name: messages.ja.settings.validation.importedPhrases })
    expect(library.phrases.map((p) => p.group_id)).toEqual([imported[0].id, imported[0].id])
  })

  it('a phrase naming a group that is not in the file goes to the first group of the library', async () => {
    library = fakeLibrary({ groups: [group('lib-1', 'First', null), group('lib-2', 'Second', null)] })
    backup({ phrases: [{ text: 'x', group_id: 'missing' }], groups: [{ id: 'g', name: 'Second' }] })
    await run()
    expect(library.phrases.map((p) => p.group_id)).toEqual(['lib-1'])
  })

  it('reuses an existing category by exact name and a group only in the same category', async () => {
    library = fakeLibrary({
      categories: [category('lib-c', 'Sales'), category('lib-c2', 'sales')],
      groups: [group('lib-g', 'Welcome', 'other')],
    })
    backup({
      phrases: [{ text: 'x', group_id: 'g1' }],
      groups: [{ id: 'g1', name: 'Welcome', category_id: 'c1' }],
      categories: [{ id: 'c1', name: 'Sales' }],
    })
    await run()
    expect(library.calls.slice(0, 2)).toEqual(['readCategoriesAndGroups', 'addGroup Welcome'])
    expect(library.groups.at(-1)).toMatchObject({ name: 'Welcome', category_id: 'lib-c' })
    expect(library.phrases[0].group_id).toBe(library.groups.at(-1)!.id)
  })

  it('file ids named like members of every object are plain keys', async () => {
    backup({
      phrases: [
        { text: 'one', group_id: '__proto__' },
        { text: 'two', group_id: 'constructor' },
        { text: 'three', group_id: 'hasOwnProperty' },
      ],
      groups: [
        { id: '__proto__', name: 'A', category_id: 'toString' },
        { id: 'constructor', name: 'B', category_id: 'valueOf' },
      ],
      categories: [{ id: 'toString', name: 'Cat' }],
    })
    await run()
    expect(contentOf(library)).toEqual([
      ['Cat', 'A', '', 'one'],
      ['(default)', 'B', '', 'two'],
      ['Cat', 'A', '', 'three'],
    ])
  })

  it('members of the wrong type count as missing; a refused hotkey is dropped', async () => {
    backup({
      phrases: [
        { text: 'a', title: 7, title_color: true, group_id: 3, hotkey: ['Ctrl+K'] },
        { text: 'b', hotkey: 'Ctrl+V' },
        { text: 'c', hotkey: 'Shift+A' },
        { text: 'd', hotkey: 'Ctrl+Enter' },
      ],
      groups: [{ id: 'g', name: 42, color: 5 }, null, 'text'],
      categories: [{ id: 'c', name: '' }, null],
    })
    await run()
    expect(library.categories.map((c) => c.name)).toEqual(['Unnamed Category'])
    expect(library.groups.map((g) => [g.name, g.color])).toEqual([['Unnamed Group', '#3b82f6']])
    expect(library.phrases.map((p) => [p.text, p.title, p.title_color, p.hotkey])).toEqual([
      ['a', null, null, null],
      ['b', null, null, null],
      ['c', null, null, 'Shift+A'],
      ['d', null, null, null],
    ])
    expect(toasts[1]).toEqual(['Creating 1 categories...', 'info'])
  })
})

describe('failures while applying', () => {
  it('a failing entry is logged and the next one follows; failed phrases are counted', async () => {
    library.refuse = { category: (n) => n === 'Bad', phrase: (t) => t === 'no' }
    backup({
      phrases: [{ text: 'yes' }, { text: 'no' }],
      categories: [
        { id: 'c0', name: 'Bad' },
        { id: 'c1', name: 'Good' },
      ],
    })
    await run()
    expect(library.categories.map((c) => c.name)).toEqual(['Good'])
    expect(errorLines()).toEqual([
      'Failed to import a category: refused category Bad',
      'Failed to import a phrase: refused phrase no',
    ])
    expect(toasts.at(-1)).toEqual(['Import completed! Successfully imported 1 phrases, failed 1', 'error'])
  })

  it('nothing added and phrases failed: the result is an error toast', async () => {
    library.refuse = { phrase: () => true }
    backup({ phrases: [{ text: 'a' }, { text: 'b' }] })
    await run()
    expect(toasts.at(-1)).toEqual(['Import completed! Successfully imported 0 phrases, failed 2', 'error'])
  })

  it('no group at all for a phrase counts as a failure', async () => {
    backup({ phrases: [{ text: 'a', group_id: 'x' }], groups: [{ id: 'g', name: 'G' }] })
    library.refuse = { group: () => true }
    await run()
    expect(errorLines()).toEqual([
      'Failed to import a group: refused group G',
      'Failed to import 1 phrases: the library has no group to put them in',
    ])
    expect(toasts.at(-1)).toEqual(['Import completed! Successfully imported 0 phrases, failed 1', 'error'])
  })

  it('an Imported Phrases group that cannot be made ends the import; categories made before stay', async () => {
    library.refuse = { group: () => true }
    backup({ phrases: [{ text: 'a' }], categories: [{ id: 'c', name: 'Kept' }] })
    await run()
    expect(library.categories.map((c) => c.name)).toEqual(['Kept'])
    expect(library.phrases).toEqual([])
    expect(toasts.slice(-2)).toEqual([
      ['JSON import failed', 'error'],
      ['Import failed', 'error'],
    ])
    expect(errorLines()).toEqual(['Import failed: refused group Imported Phrases'])
  })

  it('a failure part-way leaves every earlier record as it was', async () => {
    const before = { ...category('old', 'Old') }
    library = fakeLibrary({ categories: [before] })
    library.refuse = { phrase: (t) => t === 'third' }
    backup({ phrases: [{ text: 'first' }, { text: 'second' }, { text: 'third' }, { text: 'fourth' }] })
    await run()
    expect(library.categories).toEqual([before])
    expect(library.phrases.map((p) => p.text)).toEqual(['first', 'second', 'fourth'])
  })
})

describe('the import button', () => {
  it.each([
    ['a backup', '/tmp/backup.json'],
    ['a spreadsheet', '/tmp/sheet.xlsx'],
  ])('adds the phrases of %s inside one hotkey batch', async (_, path) => {
    chosen = path
    fileText = '{"phrases": [{"text": "a"}, {"text": "b"}]}'
    fileBytes = new TextEncoder().encode('h,h,h,h\nC,G,T,a\nC,G,T,b')
    const inBatch: boolean[] = []
    let open = false
    library.batchPhraseShortcuts = async (work) => {
      open = true
      try {
        return await work()
      } finally {
        open = false
      }
    }
    const add = library.addPhrase
    library.addPhrase = (input) => {
      inBatch.push(open)
      return add(input)
    }
    await run()
    expect(inBatch).toEqual([true, true])
  })

  it('reads a backup saved with a byte-order mark', async () => {
    fileText = '\uFEFF{"phrases": [{"text": "bom"}]}'
    await run()
    expect(library.phrases.map((p) => p.text)).toEqual(['bom'])
  })

  it.each([
    ['cancelled', null, []],
    [
      'another ending',
      '/tmp/notes.txt',
      [['Unsupported file format, please select .json, .xls or .xlsx files', 'error']],
    ],
    ['no ending', '/tmp/backup', [['Unsupported file format, please select .json, .xls or .xlsx files', 'error']]],
  ])('%s: nothing is read', async (_, path, shown) => {
    chosen = path
    await run()
    expect(ipc.requests.map((r) => r.name)).toEqual(['plugin:dialog|open'])
    expect(toasts).toEqual(shown)
    expect(page.isImporting).toBe(false)
  })

  it('offers Excel and JSON files, one file', async () => {
    chosen = null
    await run()
    expect(ipc.requests[0].args).toEqual({
      multiple: false,
      filters: [
        { name: 'Excel Files', extensions: ['xls', 'xlsx'] },
        { name: 'JSON Files', extensions: ['json'] },
      ],
    })
  })

  it('a failing dialog is an error toast', async () => {
    failing['plugin:dialog|open'] = 'no display'
    await run()
    expect(toasts).toEqual([['Failed to open the file dialog', 'error']])
    expect(errorLines()).toEqual(['Failed to open the file dialog: no display'])
  })

  it('is busy from the chosen file to the end of its import, and a second click meanwhile does nothing', async () => {
    backup({ phrases: [{ text: 'a' }] })
    const busy: boolean[] = []
    const add = library.addPhrase
    library.addPhrase = async (input) => {
      busy.push(page.isImporting)
      await run()
      return add(input)
    }
    await run()
    expect(busy).toEqual([true])
    expect(ipc.requests.filter((r) => r.name === 'plugin:dialog|open')).toHaveLength(1)
    expect(page.isImporting).toBe(false)
  })

  it.each([
    ['an unreadable file', { 'plugin:fs|read_text_file': 'forbidden path: /tmp/backup.json' }],
    ['success', {}],
  ])('after %s the button is free again', async (_, failures) => {
    failing = failures
    backup({ phrases: [{ text: 'a' }] })
    await run()
    expect(page.isImporting).toBe(false)
  })

  it('a spreadsheet that is no workbook: parse failure, then "Import failed"', async () => {
    chosen = '/tmp/broken.xlsx'
    fileBytes = new Uint8Array([0x50, 0x4b, 0x03, 0x04, 9, 9, 9, 9])
    await run()
    expect(toasts).toEqual([
      ['Excel file parsing failed', 'error'],
      ['Import failed', 'error'],
    ])
    expect(errorLines()).toHaveLength(1)
    expect(errorLines()[0]).toMatch(/^Import failed: /)
    expect(library.calls).toEqual([])
    expect(page.isImporting).toBe(false)
  })

  it('reads .XLS and .xlsx endings as spreadsheets', async () => {
    for (const path of ['/tmp/a.XLS', '/tmp/b.xlsx']) {
      chosen = path
      fileBytes = new TextEncoder().encode('only,one\nrow,here')
      await run()
    }
    expect(ipc.requests.filter((r) => r.name === 'plugin:fs|read_file').map((r) => r.args.path)).toEqual([
      '/tmp/a.XLS',
      '/tmp/b.xlsx',
    ])
  })
})

describe('limits', () => {
  const twentyMiB = 20 * 1024 * 1024
  const names = () => ipc.requests.map((r) => r.name)

  it('asks a guest to log in, with the Login button, before a file is chosen', async () => {
    library.isLoggedIn = false
    await run()
    expect(toasts).toEqual([['Log in to import.', 'with Login']])
    expect(names()).toEqual([])
    expect(page.isImporting).toBe(false)
  })

  it.each([
    ['a backup', '/tmp/big.json'],
    ['a spreadsheet', '/tmp/big.xlsx'],
  ])('refuses %s larger than 20 MB without reading it', async (_, path) => {
    chosen = path
    fileSize = twentyMiB + 1
    await run()
    expect(names()).toEqual(['plugin:dialog|open', 'plugin:fs|stat'])
    expect(toasts).toEqual([['The file is larger than 20 MB and cannot be imported', 'error']])
    expect(library.calls).toEqual([])
    expect(page.isImporting).toBe(false)
  })

  it('reads a file of exactly 20 MB', async () => {
    backup({ phrases: [{ text: 'a' }] })
    fileSize = twentyMiB
    await run()
    expect(library.phrases.map((p) => p.text)).toEqual(['a'])
  })

  const phrases = (count: number) => Array.from({ length: count }, (_, i) => ({ text: `p${i}` }))
  const sheet = (rows: number) =>
    new TextEncoder().encode(['h,h,h,h', ...Array.from({ length: rows }, (_, i) => `C,G,T,p${i}`)].join('\n'))

  it.each([
    ['a backup', () => backup({ phrases: phrases(10_001) })],
    ['a spreadsheet', () => ((chosen = '/tmp/many.xlsx'), (fileBytes = sheet(10_001)))],
  ])('refuses %s of more than 10,000 phrases before creating anything', async (_, choose) => {
    choose()
    await run()
    expect(toasts.at(-1)).toEqual(['The file holds 10,001 phrases; at most 10,000 can be imported at once', 'error'])
    expect(library.calls).toEqual([])
    expect(page.isImporting).toBe(false)
  })

  it('imports a backup of exactly 10,000 phrases', async () => {
    backup({ phrases: phrases(10_000) })
    await run()
    expect(library.phrases).toHaveLength(10_000)
  })

  it('names the limit in the interface language', async () => {
    await setInterfaceLocale('ko')
    backup({ phrases: phrases(12_345) })
    await run()
    expect(toasts.at(-1)).toEqual([
      messages.ko.toast.importTooManyPhrases.replace('{count}', '12,345').replace('{limit}', '10,000'),
      'error',
    ])
  })
})

describe('a second run after answers were lost', () => {
  // The service's own lists, which the local lists follow only when the
  // import reads them; creations of the listed texts reach the service but
  // their answers are lost.
  function serviceLosing(lostTexts: string[], storedTexts: string[]) {
    const held = { categories: [...library.categories], groups: [...library.groups], phrases: [...library.phrases] }
    const add = library.addPhrase
    library.addPhrase = async (input) => {
      if (lostTexts.includes(input.text)) {
        library.calls.push(`addPhrase ${input.text}`)
        if (storedTexts.includes(input.text)) held.phrases.push({ ...(await add(input)) })
        library.phrases = library.phrases.filter((p) => p.text !== input.text)
        throw new ServiceUnreachableError('the server cannot be reached (Empty reply from server)')
      }
      const record = await add(input)
      held.phrases.push(record)
      return record
    }
    for (const kind of ['addCategory', 'addGroup'] as const) {
      const addRecord = library[kind] as (input: never) => Promise<never>
      library[kind] = (async (input: never) => {
        const record = await addRecord(input)
        ;(kind === 'addCategory' ? held.categories : held.groups).push(record)
        return record
      }) as never
    }
    library.readCategoriesAndGroups = async () => {
      library.calls.push('readCategoriesAndGroups')
      library.categories = [...held.categories]
      library.groups = [...held.groups]
    }
    library.readPhrasesOfGroups = async (groupIds) => {
      library.calls.push(`readPhrasesOfGroups ${groupIds.join(' ')}`)
      const inGroups = (p: Phrase) => groupIds.includes(p.group_id!)
      library.phrases = [...library.phrases.filter((p) => !inGroups(p)), ...held.phrases.filter(inGroups)]
    }
    return { lostTexts, held }
  }

  it('reads the service first and then creates exactly the missing phrases', async () => {
    const texts = Array.from({ length: 10 }, (_, i) => `phrase ${i}`)
    backup({ groups: [{ id: 'g', name: 'G' }], phrases: texts.map((text) => ({ text, group_id: 'g' })) })
    const service = serviceLosing(['phrase 4', 'phrase 5', 'phrase 6'], ['phrase 4'])
    await run()
    expect(library.calls[0]).toBe('readCategoriesAndGroups')
    expect(toasts.at(-1)).toEqual([
      'Imported 8 of 10; 2 could not be confirmed because the connection dropped — run the import again to finish; nothing will be created twice.',
      'error',
    ])
    service.lostTexts.length = 0
    library.calls = []
    // The local lists as they were before the import, behind the service.
    library.phrases = []
    await run()
    expect(library.calls.filter((c) => c.startsWith('addPhrase'))).toEqual(['addPhrase phrase 5', 'addPhrase phrase 6'])
    expect(service.held.phrases.map((p) => p.text).sort()).toEqual([...texts].sort())
    expect(service.held.groups).toHaveLength(1)
    expect(toasts.at(-1)).toEqual(['Imported 2 new phrases; 8 were already there.', 'success'])
  })

  it('a service that cannot be read before the import creates nothing and says why', async () => {
    backup({ phrases: [{ text: 'a' }] })
    library.readCategoriesAndGroups = async () => {
      throw new ServiceUnreachableError("the server cannot be reached (Couldn't connect to server)")
    }
    await run()
    expect(library.calls).toEqual([])
    expect(toasts.at(-1)).toEqual([messages.en.errors.api.unreachable, 'error'])
  })

  // Groups whose creations lose their answers: `stored` says whether the
  // service kept them. They are looked for with one read after the step.
  it.each([
    ['no answer, both stored', () => noAnswer(), true, 'Import completed! Successfully imported 2 phrases'],
    [
      'no answer, not stored',
      () => noAnswer(),
      false,
      'Imported 0 of 2; 2 could not be confirmed because the connection dropped — run the import again to finish; nothing will be created twice.',
    ],
    [
      'a 500 without the record, not stored',
      () => new HttpStatusError('HTTP Error: 500', 500),
      false,
      'The group "A" could not be created (the service failed, status 500): its 1 phrases were not imported. ' +
        'The group "B" could not be created (the service failed, status 500): its 1 phrases were not imported. ' +
        'Import completed! Successfully imported 0 phrases, failed 2',
    ],
  ])(
    'groups created without an answer (%s): one read of the service for all of them',
    async (_, error, stored, shown) => {
      backup({
        groups: [
          { id: 'g1', name: 'A' },
          { id: 'g2', name: 'B' },
        ],
        phrases: [
          { text: 'a', group_id: 'g1' },
          { text: 'b', group_id: 'g2' },
        ],
      })
      const onService: Group[] = []
      library.addGroup = async (input) => {
        library.calls.push(`addGroup ${input.name}`)
        if (stored) onService.push(group(`id-${input.name}`, input.name, null))
        throw error()
      }
      library.readCategoriesAndGroups = async () => {
        library.calls.push('readCategoriesAndGroups')
        library.groups = [...onService]
      }
      await run()
      expect(library.calls.filter((c) => !c.startsWith('load'))).toEqual([
        'readCategoriesAndGroups',
        'addGroup A',
        'addGroup B',
        'readCategoriesAndGroups',
        ...(stored ? ['addPhrase a', 'addPhrase b'] : []),
      ])
      expect(toasts.at(-1)).toEqual([shown, stored ? 'success' : 'error'])
    },
  )
})

describe('a group the service does not make', () => {
  // Group A fails as given and is not on the service afterwards; B is made.
  it.each([
    ['failed inside (500)', () => new HttpStatusError('HTTP Error: 500', 500), 'the service failed, status 500'],
    ['refused (403)', () => new HttpStatusError('Permission denied', 403), 'the service refused it, status 403'],
  ])('%s: it is named with its phrases, the other groups are imported', async (_, error, cause) => {
    backup({
      groups: [
        { id: 'g1', name: 'A' },
        { id: 'g2', name: 'B' },
      ],
      phrases: [
        { text: 'a1', group_id: 'g1' },
        { text: 'b1', group_id: 'g2' },
        { text: 'a2', group_id: 'g1' },
        { text: 'a3', group_id: 'g1' },
      ],
    })
    const add = library.addGroup
    library.addGroup = async (input) => {
      if (input.name === 'A') throw error()
      return add(input)
    }
    await run()
    expect(contentOf(library)).toEqual([['(default)', 'B', '', 'b1']])
    expect(toasts.at(-1)).toEqual([
      `The group "A" could not be created (${cause}): its 3 phrases were not imported. ` +
        'Import completed! Successfully imported 1 phrases, failed 3',
      'error',
    ])
  })

  it('the group of a backup without groups, failed inside: all its phrases are named with it', async () => {
    backup({ phrases: [{ text: 'a' }, { text: 'b' }] })
    library.addGroup = async () => {
      throw new HttpStatusError('HTTP Error: 502', 502)
    }
    await run()
    expect(library.phrases).toEqual([])
    expect(toasts.at(-1)).toEqual([
      'The group "Imported Phrases" could not be created (the service failed, status 502): its 2 phrases were not imported. ' +
        'Import completed! Successfully imported 0 phrases, failed 2',
      'error',
    ])
  })
})

describe('a local write that fails during an import', () => {
  const texts = Array.from({ length: 8 }, (_, i) => `p${i + 1}`)
  const file = {
    categories: [
      { id: 'c1', name: 'Sales' },
      { id: 'c2', name: 'Support' },
    ],
    groups: [
      { id: 'g1', name: 'Welcome', category_id: 'c1' },
      { id: 'g2', name: 'Later', category_id: 'c2' },
    ],
    phrases: texts.map((text, i) => ({ text, group_id: i % 2 ? 'g2' : 'g1' })),
  }
  const steps = [
    'readCategoriesAndGroups',
    'addCategory Sales',
    'addCategory Support',
    'addGroup Welcome',
    'addGroup Later',
  ]
  it.each<[string, string, string[], number]>([
    ['reading the service first', 'readCategoriesAndGroups', steps.slice(0, 1), 0],
    ['the first category', 'addCategory Sales', steps.slice(0, 2), 0],
    ['the last category', 'addCategory Support', steps.slice(0, 3), 0],
    ['a group', 'addGroup Welcome', steps.slice(0, 4), 0],
    // Those already in flight finish; the service is read again for them.
    [
      'a phrase',
      'addPhrase p1',
      [...steps, ...texts.slice(0, 6).map((t) => `addPhrase ${t}`), 'readPhrasesOfGroups g-3 g-4'],
      6,
    ],
  ])('stops at once when it fails after %s and says what the service holds', async (_step, failAt, calls, saved) => {
    backup(file)
    const listeners = localCopyFailingAt(library, failAt)
    await run()
    expect(library.calls.filter((c) => !c.startsWith('load'))).toEqual(calls)
    expect(toasts.at(-1)).toEqual([
      `Could not save on this computer: the disk is full. The import stopped; ${saved} of 8 phrases are saved on the service.`,
      'error',
    ])
    expect(listeners.size).toBe(0)
  })
})

describe('the order of a restored backup', () => {
  it('gives categories and groups made alike by the service the order of the file, each category on its own', async () => {
    const reorders: string[] = []
    const apply =
      (list: { id: string; sort_order: number }[]) => async (pairs: { id: string; sort_order: number }[]) => {
        reorders.push(pairs.map((p) => `${p.id}=${p.sort_order}`).join(' '))
        for (const pair of pairs) list.find((r) => r.id === pair.id)!.sort_order = pair.sort_order
      }
    library.reorderCategories = apply(library.categories)
    library.reorderGroups = apply(library.groups)
    backup({
      categories: [
        { id: 'fc1', name: 'Gamma' },
        { id: 'fc2', name: 'Alpha' },
      ],
      groups: [
        { id: 'fg1', name: 'G1', category_id: 'fc1' },
        { id: 'fg2', name: 'G2', category_id: 'fc1' },
        { id: 'fg3', name: 'A1', category_id: 'fc2' },
      ],
      phrases: [{ text: 'x', group_id: 'fg1' }],
    })
    await run()
    const byOrder = <T extends { sort_order: number; name: string }>(list: T[]) =>
      [...list].sort((a, b) => a.sort_order - b.sort_order).map((r) => r.name)
    expect(byOrder(library.categories)).toEqual(['Gamma', 'Alpha'])
    expect(byOrder(library.groups.filter((g) => g.category_id === library.categories[0].id))).toEqual(['G1', 'G2'])
    expect(reorders).toEqual(['c-2=1', 'g-4=1'])
  })
})
