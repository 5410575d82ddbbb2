import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Phrase, PhraseInput, ReorderPair } from '../api/types'
import { setInterfaceLocale } from '../i18n'
import { fakeLibrary, phraseRecord, type FakeLibrary } from './fakeLibrary.testkit'
import { HttpStatusError, ServiceUnreachableError } from '../api/serviceFailure'
import type { LocalSaveFailure } from '../db/localSaveFailure'
import { importResultText } from './importResult'
import { createPhrases, fileOrderPairs, newPhrases, type NewPhrases } from './phraseCreation'
import { StoppedByLocalSave, watchLocalSaves } from './localSaveWatch'
import { storageRoomFor } from '../host/storageFolder'

vi.mock('../host/storageFolder', async (actual) => ({
  ...(await actual<typeof import('../host/storageFolder')>()),
  storageRoomFor: vi.fn(async () => null),
}))

let library: FakeLibrary
let toasts: string[]
const context = () => ({ library, showToast: (message: string) => toasts.push(message) })
const inputs = (count: number): PhraseInput[] =>
  Array.from({ length: count }, (_, i) => ({ text: `t${i}`, group_id: 'g' }))

beforeEach(() => {
  setInterfaceLocale('en')
  toasts = []
  library = fakeLibrary()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

// A service whose answers come in an order the test picks, numbering each
// phrase of a group in the order its creation finished.
function slowService() {
  const waiting: (() => void)[] = []
  let inFlight = 0
  let most = 0
  let number = 0
  library.addPhrase = (input) => {
    inFlight++
    most = Math.max(most, inFlight)
    return new Promise<Phrase>((resolve, reject) => {
      waiting.push(() => {
        inFlight--
        if (input.text === 'refused') return reject(new Error('refused'))
        const record = { ...phraseRecord(`id-${input.text}`, input.text, input.group_id), sort_order: ++number }
        library.phrases.push(record)
        resolve(record)
      })
    })
  }
  return {
    most: () => most,
    // Answers the waiting requests, the last one first.
    async answerNewestFirst() {
      // The first requests go out once the storage folder has been looked at.
      while (!inFlight) await new Promise((r) => setTimeout(r))
      while (waiting.length || inFlight) {
        waiting.pop()?.()
        await new Promise((r) => setTimeout(r))
      }
    },
  }
}

describe('creating the phrases of an import', () => {
  it('keeps at most six requests in flight and counts every row as it finishes', async () => {
    const service = slowService()
    const rows = [...inputs(9), { text: 'refused', group_id: 'g' }]
    const done = createPhrases(rows, context(), 'Failed to import a phrase:', watchLocalSaves(library))
    await service.answerNewestFirst()
    expect(await done).toEqual({ successCount: 9, failCount: 1 })
    expect(service.most()).toBe(6)
    expect(toasts).toEqual([
      'Importing 10 phrases...',
      ...Array.from({ length: 10 }, (_, i) => `Importing ${i + 1} of 10...`),
    ])
    expect(vi.mocked(console.error).mock.calls).toEqual([['Failed to import a phrase:', new Error('refused')]])
  })

  it('sends nothing when the local copy has no room for the phrases', async () => {
    vi.mocked(storageRoomFor).mockResolvedValueOnce('diskFull')
    let sent = 0
    library.addPhrase = async () => {
      sent++
      return phraseRecord('id', 'x', 'g')
    }
    const done = createPhrases(inputs(3), context(), '', watchLocalSaves(library))
    await expect(done).rejects.toBeInstanceOf(StoppedByLocalSave)
    await expect(done).rejects.toMatchObject({ failure: { cause: 'diskFull' } })
    expect(sent).toBe(0)
    expect(vi.mocked(storageRoomFor)).toHaveBeenLastCalledWith('t0t1t2'.length)
  })

  it('puts phrases that the service numbered out of order back in file order, with one reorder', async () => {
    const service = slowService()
    const reorders: ReorderPair[][] = []
    library.reorderPhrases = async (pairs) => void reorders.push(pairs)
    const done = createPhrases(inputs(8), context(), '', watchLocalSaves(library))
    await service.answerNewestFirst()
    await done
    expect(reorders).toHaveLength(1)
    const numbers = new Map(library.phrases.map((p) => [p.id, p.sort_order]))
    for (const { id, sort_order } of reorders[0]) numbers.set(id, sort_order)
    const inFileOrder = inputs(8).map((input) => numbers.get(`id-${input.text}`))
    expect(inFileOrder).toEqual([...inFileOrder].sort((a, b) => a! - b!))
  })

  it.each<[string, Partial<Phrase>[], ReorderPair[]]>([
    [
      'in order',
      [
        { id: 'a', sort_order: 1 },
        { id: 'b', sort_order: 2 },
      ],
      [],
    ],
    [
      'swapped',
      [
        { id: 'a', sort_order: 2 },
        { id: 'b', sort_order: 1 },
      ],
      [
        { id: 'a', sort_order: 1 },
        { id: 'b', sort_order: 2 },
      ],
    ],
    [
      'each group on its own',
      [
        { id: 'a', sort_order: 5, group_id: 'g1' },
        { id: 'b', sort_order: 1, group_id: 'g2' },
      ],
      [],
    ],
    ['no numbers from the service', [{ id: 'a' }, { id: 'b' }], []],
    [
      'all numbered alike',
      [
        { id: 'a', sort_order: 0 },
        { id: 'b', sort_order: 0 },
        { id: 'c', sort_order: 0 },
      ],
      [
        { id: 'b', sort_order: 1 },
        { id: 'c', sort_order: 2 },
      ],
    ],
  ])('file order pairs: %s', (_, created, pairs) => {
    const records = created.map((p) => ({ group_id: 'g', ...p }) as Phrase)
    expect(fileOrderPairs(records)).toEqual(pairs)
  })
})

describe('an import whose requests lose their answers', () => {
  // A service that stores some creations and then gives no answer for them
  // (or answers a failure after storing); `stored` says which it kept.
  function droppingService(lost: Map<string, { error: unknown; stored: boolean }>) {
    const onService: Phrase[] = []
    library.addPhrase = async (input) => {
      library.calls.push(`addPhrase ${input.text}`)
      const record = phraseRecord(`id-${input.text}`, input.text, input.group_id)
      const loss = lost.get(input.text)
      if (!loss || loss.stored) onService.push(record)
      if (loss) throw loss.error
      library.phrases.push(record)
      return record
    }
    library.readPhrasesOfGroups = async (groupIds) => {
      library.calls.push(`readPhrasesOfGroups ${groupIds.join(' ')}`)
      library.phrases = onService.filter((p) => groupIds.includes(p.group_id!))
    }
  }

  const noAnswer = () => new ServiceUnreachableError('the server cannot be reached (Empty reply from server)')

  it('counts each as created only when the service holds it afterwards, refusals as failed', async () => {
    droppingService(
      new Map<string, { error: unknown; stored: boolean }>([
        ['t2', { error: noAnswer(), stored: true }],
        ['t3', { error: noAnswer(), stored: false }],
        ['t4', { error: new HttpStatusError('Internal error', 500), stored: true }],
        ['t5', { error: new HttpStatusError('HTTP Error: 502', 502), stored: false }],
        ['t6', { error: new HttpStatusError('Text too long', 400), stored: false }],
      ]),
    )
    const counts = await createPhrases(inputs(8), context(), '', watchLocalSaves(library))
    // One read of the service after all of them, of their group only.
    expect(library.calls.filter((c) => c.startsWith('read'))).toEqual(['readPhrasesOfGroups g'])
    expect(library.calls.at(-1)).toBe('readPhrasesOfGroups g')
    expect(counts).toEqual({
      successCount: 5,
      failCount: 1,
      unconfirmedCount: 1,
      serviceFailed: { count: 1, statuses: [502] },
    })
    // Each by its cause; what the advice promises is what the path does.
    expect(importResultText(counts, 'backup')).toEqual({
      text:
        'Imported 5 of 8; 1 could not be confirmed because the connection dropped — ' +
        'run the import again to finish; nothing will be created twice. The service failed on 1 more (status 502).',
      kind: 'error',
    })
    expect(importResultText({ ...counts, unconfirmedCount: undefined }, 'sheet').text).toBe(
      '5 of 7 rows are stored on the service; the service failed on 1 (status 502). ' +
        'Importing the same sheet again adds all 7 rows again.',
    )
  })

  it('with every answer there, does not read the service again', async () => {
    droppingService(new Map())
    expect(await createPhrases(inputs(3), context(), '', watchLocalSaves(library))).toEqual({
      successCount: 3,
      failCount: 0,
    })
    expect(library.calls.filter((c) => c.startsWith('read'))).toEqual([])
  })

  it('stops at a failed local write and counts what the service holds', async () => {
    droppingService(new Map())
    const listeners: ((f: LocalSaveFailure) => void)[] = []
    library.onLocalSaveFailure = (listener) => {
      listeners.push(listener)
      return () => listeners.splice(listeners.indexOf(listener), 1)
    }
    const add = library.addPhrase
    library.addPhrase = async (input) => {
      const record = await add(input)
      if (input.text === 't2')
        for (const l of [...listeners]) l({ cause: 'diskFull', detail: 'QuotaExceededError: full' })
      return record
    }
    const localSaves = watchLocalSaves(library)
    const counts = await createPhrases(inputs(20), context(), '', localSaves)
    localSaves.stop()
    // Those in flight when the disk filled finish; no further one is sent.
    const sent = library.calls.filter((c) => c.startsWith('addPhrase')).length
    expect(sent).toBeLessThanOrEqual(3 + 6)
    expect(counts).toMatchObject({ successCount: sent, unconfirmedCount: 20 - sent })
    expect(importResultText(counts)).toEqual({
      text: `Could not save on this computer: the disk is full. The import stopped; ${sent} of 20 phrases are saved on the service.`,
      kind: 'error',
    })
  })
})

describe('the local writes of an import', () => {
  it('are gathered around every creation, and one that fails as the last of them ends still stops the import', async () => {
    const listeners = new Set<(f: LocalSaveFailure) => void>()
    library.onLocalSaveFailure = (listener) => {
      listeners.add(listener)
      return () => listeners.delete(listener)
    }
    let gathering = false
    const outside: string[] = []
    const add = library.addPhrase
    library.addPhrase = (input) => {
      if (!gathering) outside.push(input.text)
      return add(input)
    }
    library.gatherPhraseWrites = async (work) => {
      gathering = true
      try {
        return await work()
      } finally {
        gathering = false
        // The last gathered write ends after every creation has answered.
        for (const listener of [...listeners]) listener({ cause: 'diskFull', detail: 'QuotaExceededError: full' })
      }
    }
    const reorder = vi.spyOn(library, 'reorderPhrases')
    const localSaves = watchLocalSaves(library)
    const counts = await createPhrases(inputs(8), context(), '', localSaves)
    localSaves.stop()
    expect(outside).toEqual([])
    expect(reorder).not.toHaveBeenCalled()
    expect(importResultText(counts)).toEqual({
      text: 'Could not save on this computer: the disk is full. The import stopped; 8 of 8 phrases are saved on the service.',
      kind: 'error',
    })
  })
})

describe('the phrases an import leaves out', () => {
  it.each<[string, PhraseInput[], Partial<NewPhrases>]>([
    [
      'one already in its group',
      [
        { text: 'there', group_id: 'g' },
        { text: 'new', group_id: 'g' },
      ],
      { presentCount: 1 },
    ],
    ['the same text in another group', [{ text: 'there', group_id: 'g2' }], { presentCount: 0 }],
    [
      'a text twice in the file',
      [
        { text: 'x', group_id: 'g' },
        { text: 'x', group_id: 'g' },
      ],
      { presentCount: 1 },
    ],
    [
      'a message longer than the limit, by title or its start',
      [
        { text: 'a'.repeat(5001), title: 'Long one', group_id: 'g' },
        { text: 'b'.repeat(5001), group_id: 'g' },
        { text: `${'c'.repeat(5000)}\nfile:///tmp/picture.png`, group_id: 'g' },
      ],
      { tooLong: ['Long one', 'b'.repeat(20)], presentCount: 0 },
    ],
    [
      'emoji counted as the editor counts them, one each',
      [
        { text: '😀'.repeat(5000), title: 'Smiles', group_id: 'g' },
        { text: '🇯🇵'.repeat(5001), title: 'Flags', group_id: 'g' },
      ],
      { tooLong: ['Flags'], presentCount: 0 },
    ],
  ])('%s', (_, candidates, expected) => {
    library.phrases = [phraseRecord('p', 'there', 'g')]
    const fresh = newPhrases(candidates, library)
    expect(fresh).toMatchObject({ tooLong: [], ...expected })
    expect(fresh.inputs.length + fresh.presentCount + fresh.tooLong.length).toBe(candidates.length)
  })

  it('the report names the refused ones and is not green', () => {
    expect(importResultText({ successCount: 2, failCount: 0, tooLong: ['Long one'] })).toEqual({
      text: 'Import completed! Successfully imported 2 phrases Not imported, longer than 5,000 characters: Long one',
      kind: 'error',
    })
  })
})

describe('the counts of the result toast', () => {
  it.each([
    [{ successCount: 10_000, failCount: 0 }, 'Import completed! Successfully imported 10,000 phrases'],
    [{ successCount: 9_000, failCount: 1_000 }, 'Import completed! Successfully imported 9,000 phrases, failed 1,000'],
    [{ successCount: 0, failCount: 0, presentCount: 12_345 }, expect.stringContaining('12,345')],
  ])('are grouped as the progress groups them: %o', (counts, text) => {
    expect(importResultText(counts).text).toEqual(text)
  })
})
