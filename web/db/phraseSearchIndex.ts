// The lower-cased titles and texts of the phrases store, kept in the store's
// key order so that a search answers in the order a read of the store would.
// It holds its own copies of the records, frozen with everything they hold;
// the owner applies every write of the store to it as the store applies it
// (put, delete, clear, replace).
import type { Phrase } from '../api/types'

// null where the field is absent, which no search text matches (not even
// the empty one).
interface SearchEntry {
  key: IDBValidKey
  phrase: Phrase
  title: string | null
  text: string | null
}

// Case folding for search: lower case, and the dot that lower-casing leaves
// on a dotted capital I (İ gives i and U+0307) dropped, so that "istanbul"
// finds "İstanbul". Both the texts and the search text fold the same way.
export const folded = (value: string) => value.toLowerCase().replace(/i\u0307/g, 'i')
const lowered = (value: unknown) => (typeof value === 'string' ? folded(value) : null)

// The store's own key order. Phrase keys are strings, whose order is that of
// their UTF-16 code units, as in JavaScript's own comparison.
function compareKeys(a: IDBValidKey, b: IDBValidKey): number {
  if (typeof a === 'string' && typeof b === 'string') return a < b ? -1 : a > b ? 1 : 0
  return indexedDB.cmp(a, b)
}

// Frozen records can be handed out without a deep copy: a hit is a shallow
// copy whose nested values (the rights, say) are the index's own, which no
// caller can change.
function deepFrozen<T>(value: T): T {
  if (value !== null && typeof value === 'object' && !Object.isFrozen(value)) {
    for (const field of Object.values(value)) deepFrozen(field)
    Object.freeze(value)
  }
  return value
}

function entryOf(phrase: Phrase): SearchEntry {
  return {
    key: phrase.id as IDBValidKey,
    phrase: deepFrozen(phrase),
    title: lowered(phrase.title),
    text: lowered(phrase.text),
  }
}

// Records handed in by a writer stay the writer's: the index keeps copies.
const copiedEntryOf = (record: Phrase) => entryOf(structuredClone(record))

// Sorts by key and keeps the last of equal keys, as writing the entries one
// after another into the store would.
function storeOrder(entries: SearchEntry[]): SearchEntry[] {
  const sorted = entries.map((entry, position) => ({ entry, position }))
  sorted.sort((a, b) => compareKeys(a.entry.key, b.entry.key) || a.position - b.position)
  const result: SearchEntry[] = []
  for (const { entry } of sorted) {
    const last = result.length - 1
    if (last >= 0 && compareKeys(result[last].key, entry.key) === 0) result[last] = entry
    else result.push(entry)
  }
  return result
}

// Two lists in key order, each key once, as one; where both hold a key,
// the record of `later` wins.
function merged(earlier: SearchEntry[], later: SearchEntry[]): SearchEntry[] {
  const result: SearchEntry[] = []
  let i = 0
  let j = 0
  while (i < earlier.length && j < later.length) {
    const order = compareKeys(earlier[i].key, later[j].key)
    if (order < 0) result.push(earlier[i++])
    else {
      if (order === 0) i++
      result.push(later[j++])
    }
  }
  for (; i < earlier.length; i++) result.push(earlier[i])
  for (; j < later.length; j++) result.push(later[j])
  return result
}

export class PhraseSearchIndex {
  private entries: SearchEntry[]
  // The last search and its hits, while no write has come since: a text that
  // contains the last one can only match among those hits.
  private last: { needle: string; hits: SearchEntry[] } | null = null

  private constructor(entries: SearchEntry[]) {
    this.entries = entries
  }

  // From a read of the whole store: records in key order, owned by nobody
  // else.
  static fromStore(records: Phrase[]): PhraseSearchIndex {
    return new PhraseSearchIndex(records.map(entryOf))
  }

  // The position of the key, or where it would be inserted.
  private find(key: IDBValidKey): { at: number; found: boolean } {
    let low = 0
    let high = this.entries.length
    while (low < high) {
      const middle = (low + high) >> 1
      const order = compareKeys(this.entries[middle].key, key)
      if (order === 0) return { at: middle, found: true }
      if (order < 0) low = middle + 1
      else high = middle
    }
    return { at: low, found: false }
  }

  replaceAll(records: Phrase[]): void {
    this.last = null
    this.entries = storeOrder(records.map(copiedEntryOf))
  }

  // Records are put in their places one by one (a search of the index
  // each) while that costs fewer comparisons than one merge pass over the
  // whole index; never by sorting the index again, which made each batch of
  // an import's creations cost what the library holds.
  put(records: Phrase[]): void {
    this.last = null
    const entries = records.map(copiedEntryOf)
    if (entries.length * Math.log2(this.entries.length + 2) < this.entries.length) {
      for (const entry of entries) {
        const { at, found } = this.find(entry.key)
        this.entries.splice(at, found ? 1 : 0, entry)
      }
      return
    }
    this.entries = merged(this.entries, storeOrder(entries))
  }

  delete(keys: IDBValidKey[]): void {
    this.last = null
    const doomed = new Set<number>()
    for (const key of keys) {
      const { at, found } = this.find(key)
      if (found) doomed.add(at)
    }
    if (doomed.size > 0) this.entries = this.entries.filter((_, position) => !doomed.has(position))
  }

  clear(): void {
    this.last = null
    this.entries = []
  }

  // Shallow copies of the phrases whose title or text contains the
  // lower-cased text. A first letter can match every phrase: a deep copy of
  // each hit took most of such a search. Typing on narrows the last search's
  // hits, which keep the store's order.
  search(text: string): Phrase[] {
    const needle = folded(text)
    const candidates = this.last && needle.includes(this.last.needle) ? this.last.hits : this.entries
    const hits = candidates.filter((entry) => entry.title?.includes(needle) || entry.text?.includes(needle))
    this.last = { needle, hits }
    return hits.map((entry) => ({ ...entry.phrase }))
  }
}
