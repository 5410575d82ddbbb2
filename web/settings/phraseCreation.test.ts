import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Phrase, PhraseInput, ReorderPair } from '../api/types'
import { setInterfaceLocale } from '../i18n'
import { fakeLibrary, phraseRecord, type FakeLibrary } from './fakeLibrary.testkit'
import { createPhrases, fileOrderPairs, importProgress } from './phraseCreation'

let library: FakeLibrary
let toasts: string[]
const context = () => ({ library, showToast: (message: string) => toasts.push(message) })
const inputs = (count: number): PhraseInput[] => Array.from({ length: count }, (_, i) => ({ text: `t${i}`, group_id: 'g' }))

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
    const done = createPhrases(rows, context(), importProgress(rows.length, context()), (input) => `导入短语失败: ${input.text}`)
    await service.answerNewestFirst()
    expect(await done).toEqual({ successCount: 9, failCount: 1 })
    expect(service.most()).toBe(6)
    expect(toasts).toEqual(Array.from({ length: 10 }, (_, i) => `Importing ${i + 1} of 10…`))
    expect(vi.mocked(console.error).mock.calls.map((c) => c[0])).toEqual(['导入短语失败: refused refused'])
  })

  it('puts phrases that the service numbered out of order back in file order, with one reorder', async () => {
    const service = slowService()
    const reorders: ReorderPair[][] = []
    library.reorderPhrases = async (pairs) => void reorders.push(pairs)
    const done = createPhrases(inputs(8), context(), importProgress(8, context()), () => '')
    await service.answerNewestFirst()
    await done
    expect(reorders).toHaveLength(1)
    const numbers = new Map(library.phrases.map((p) => [p.id, p.sort_order]))
    for (const { id, sort_order } of reorders[0]) numbers.set(id, sort_order)
    const inFileOrder = inputs(8).map((input) => numbers.get(`id-${input.text}`))
    expect(inFileOrder).toEqual([...inFileOrder].sort((a, b) => a! - b!))
  })

  it.each<[string, Partial<Phrase>[], ReorderPair[]]>([
    ['in order', [{ id: 'a', sort_order: 1 }, { id: 'b', sort_order: 2 }], []],
    ['swapped', [{ id: 'a', sort_order: 2 }, { id: 'b', sort_order: 1 }], [{ id: 'a', sort_order: 1 }, { id: 'b', sort_order: 2 }]],
    ['each group on its own', [{ id: 'a', sort_order: 5, group_id: 'g1' }, { id: 'b', sort_order: 1, group_id: 'g2' }], []],
    ['no numbers from the service', [{ id: 'a' }, { id: 'b' }], []],
  ])('file order pairs: %s', (_, created, pairs) => {
    const records = created.map((p) => ({ group_id: 'g', ...p }) as Phrase)
    expect(fileOrderPairs(records)).toEqual(pairs)
  })
})
