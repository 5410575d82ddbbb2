import { describe, expect, it } from 'vitest'
import type { Phrase } from '../api/types'
import { PhraseSearchIndex } from './phraseSearchIndex'

// Keys in store order; titles and texts that the typed words run through.
const records = (): Phrase[] =>
  [
    { id: 'a1', title: 'Refund', text: 'We refund within 14 days' },
    { id: 'a2', title: null, text: 'RE: your order' },
    { id: 'a3', title: 'Reply', text: 'thanks' },
    { id: 'a4', title: 'Apple pie', text: 'bake it' },
    { id: 'a5', text: 'an apple a day' },
    { id: 'a6', title: 'no text' },
  ] as Phrase[]

// What a search over every record gives: the ids in store order.
function everyRecord(list: Phrase[], text: string): string[] {
  const needle = text.toLowerCase()
  return list
    .filter(
      (p) =>
        (typeof p.title === 'string' && p.title.toLowerCase().includes(needle)) ||
        (typeof p.text === 'string' && p.text.toLowerCase().includes(needle)),
    )
    .map((p) => p.id)
}

type Step = string | { write: (index: PhraseSearchIndex, list: Phrase[]) => Phrase[] }

const put = (record: Partial<Phrase> & { id: string }): Step => ({
  write: (index, list) => {
    index.put([record as Phrase])
    return [...list.filter((p) => p.id !== record.id), record as Phrase].sort((a, b) => (a.id < b.id ? -1 : 1))
  },
})
const remove = (id: string): Step => ({
  write: (index, list) => {
    index.delete([id])
    return list.filter((p) => p.id !== id)
  },
})
const replaceAll = (next: Phrase[]): Step => ({
  write: (index) => {
    index.replaceAll(next)
    return next
  },
})
const clear: Step = {
  write: (index) => {
    index.clear()
    return []
  },
}

describe('PhraseSearchIndex.search while the user types', () => {
  it.each<[string, Step[]]>([
    ['typing on narrows', ['r', 're', 'ref', 'refund']],
    ['deleting letters widens again', ['refund', 'ref', 're', 'r', '']],
    ['a text that does not contain the last one', ['apple', 'reply', 'e', 'pie']],
    ['a letter typed in the middle', ['rfund', 'refund']],
    ['case changes while typing', ['Re', 'REF', 'rEp']],
    ['an empty text, then letters', ['', 'a', 'ap']],
    ['an addition between two keys', ['ap', put({ id: 'a0', text: 'Applesauce' }), 'app']],
    ['an edit that makes a phrase match', ['re', put({ id: 'a4', title: 'Apple refund' }), 'ref']],
    ['an edit that makes a phrase miss', ['re', put({ id: 'a1', title: 'Money', text: 'back' }), 'ref']],
    ['a deletion between two keys', ['ap', remove('a4'), 'app']],
    [
      'a new library between two keys',
      [
        'r',
        replaceAll([
          { id: 'b1', text: 'refill' },
          { id: 'b2', text: 'red' },
        ] as Phrase[]),
        're',
      ],
    ],
    ['a cleared library, then more phrases', ['r', clear, 're', put({ id: 'c1', text: 'refund' }), 'ref']],
  ])('%s: each search finds what a search over every phrase finds', (_name, steps) => {
    let list = records()
    const index = PhraseSearchIndex.fromStore(records())
    for (const step of steps) {
      if (typeof step === 'string')
        expect(
          index.search(step).map((p) => p.id),
          step,
        ).toEqual(everyRecord(list, step))
      else list = step.write(index, list)
    }
  })

  it('hands out fresh copies on a narrowed search too', () => {
    const index = PhraseSearchIndex.fromStore(records())
    const [first] = index.search('refund')
    first.title = 'changed'
    expect(index.search('refund w').map((p) => p.title)).toEqual(['Refund'])
  })
})

describe('PhraseSearchIndex.search folds case', () => {
  it.each([
    { typed: 'istanbul', found: ['t1', 't2'] },
    { typed: 'İSTANBUL', found: ['t1', 't2'] },
    { typed: 'ıstanbul', found: [] },
  ])('"$typed" finds $found', ({ typed, found }) => {
    const index = PhraseSearchIndex.fromStore([
      { id: 't1', title: 'İstanbul office', text: '' },
      { id: 't2', title: null, text: 'Flights to istanbul' },
    ] as Phrase[])
    expect(index.search(typed).map((p) => p.id)).toEqual(found)
  })
})

describe('PhraseSearchIndex.put', () => {
  // Few records go in one by one, many by a merge: both keep store order,
  // and a record of a key already held replaces it.
  const library = (count: number): Phrase[] =>
    Array.from({ length: count }, (_, i) => ({ id: `k${String(i).padStart(4, '0')}`, text: `old ${i}` }) as Phrase)
  it.each([
    ['one among many', 200, ['k0100', 'k0199x']],
    ['many among few', 4, ['k0001', 'k0000a', 'k0002', 'k0003', 'k9', 'k0001b', 'a']],
  ])('%s: searches as a store holding the result would', (_, held, keys) => {
    const index = PhraseSearchIndex.fromStore(library(held))
    const written = keys.map((id) => ({ id, text: `new ${id}` }) as Phrase)
    index.put(written)
    const expected = [...library(held).filter((p) => !keys.includes(p.id)), ...written].sort((a, b) =>
      a.id < b.id ? -1 : 1,
    )
    for (const text of ['new', 'old', 'k', ''])
      expect(index.search(text).map((p) => p.id)).toEqual(everyRecord(expected, text))
  })
})
