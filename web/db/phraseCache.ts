// The phrases store together with its search index. Every local write of the
// phrases store goes through here, so the index follows the store: a change
// reaches the index only after its transaction has committed.
import type { Phrase, ReorderPair } from '../api/types'
import { reorderStored } from './libraryWrites'
import { STORES, type LocalDatabase } from './localDatabase'
import { PhraseSearchIndex } from './phraseSearchIndex'

export class PhraseCache {
  // Asked at each use: the database opens after this cache is made.
  private readonly database: () => LocalDatabase
  // The search index and the write count of the phrases store it matches.
  private search: { writes: number; index: PhraseSearchIndex } | null = null
  private searchPreparing = false
  // The created phrases waiting for their local write, and the write before
  // them, which theirs follows.
  private nextBatch: { records: Phrase[]; written: Promise<void> } | null = null
  private batchWrite: Promise<void> = Promise.resolve()

  constructor(database: () => LocalDatabase) {
    this.database = database
  }

  // Runs one write of the phrases store and applies the same change to the
  // search index. The index takes it only when it matched the store before
  // (or the write sets the whole store) and no other write came between;
  // otherwise it is dropped, and the next search reads the store again.
  private async write(
    write: () => Promise<unknown>,
    apply: (index: PhraseSearchIndex) => void,
    setsWholeStore = false,
  ): Promise<void> {
    const db = this.database()
    const before = db.writeCount(STORES.PHRASES)
    await write()
    const after = db.writeCount(STORES.PHRASES)
    if (after === before) return
    const index =
      this.search?.writes === before ? this.search.index : setsWholeStore ? PhraseSearchIndex.fromStore([]) : null
    if (index && after === before + 1) {
      apply(index)
      this.search = { writes: after, index }
    } else {
      this.search = null
    }
  }

  // A transaction (over more stores, it may be) that leaves the phrases store
  // holding exactly `phrases`, or does not touch it.
  replace(write: () => Promise<unknown>, phrases: Phrase[]): Promise<void> {
    return this.write(write, (index) => index.replaceAll(phrases), true)
  }

  // Empties every store of the local database.
  clearAll(): Promise<void> {
    return this.write(
      () => this.database().clearAll(),
      (index) => index.clear(),
      true,
    )
  }

  put(phrases: Phrase[]): Promise<void> {
    return this.write(
      () => this.database().putBatch(STORES.PHRASES, phrases),
      (index) => index.put(phrases),
    )
  }

  delete(id: string): Promise<void> {
    return this.write(
      () => this.database().delete(STORES.PHRASES, id),
      (index) => index.delete([id]),
    )
  }

  // One transaction over categories, groups and phrases that removes
  // records; the phrases it deletes, whose keys it collects in `removed`,
  // then leave the search index.
  remove(issue: (tx: IDBTransaction, removed: IDBValidKey[]) => void): Promise<void> {
    const removed: IDBValidKey[] = []
    return this.write(
      // Removals store little more than the keys, which the margin of every
      // write covers.
      () =>
        this.database().writeStores([STORES.CATEGORIES, STORES.GROUPS, STORES.PHRASES], 0, (tx) => issue(tx, removed)),
      (index) => index.delete(removed),
    )
  }

  reorder(pairs: ReorderPair[]): Promise<void> {
    let changed: Phrase[] = []
    return this.write(
      async () => (changed = await reorderStored<Phrase>(this.database(), STORES.PHRASES, pairs)),
      (index) => index.put(changed),
    )
  }

  // Phrases created while the local write before them runs (an import keeps
  // several creations in flight) are written together in the next
  // transaction; each call settles once its own phrase is stored.
  putCreated(phrase: Phrase): Promise<void> {
    if (!this.nextBatch) {
      const records: Phrase[] = []
      const written = this.batchWrite.then(() => {
        this.nextBatch = null
        return this.put(records)
      })
      this.batchWrite = written.catch(() => {})
      this.nextBatch = { records, written }
    }
    this.nextBatch.records.push(phrase)
    return this.nextBatch.written
  }

  // A search of the stored phrases, attachment lines included, in store
  // order. Reading every phrase is the slow part, so the index is read from
  // the store once and then kept in step with the writes made here; a write
  // that took another road makes the next search read it again.
  async find(text: string): Promise<Phrase[]> {
    try {
      return (await this.searchIndex()).search(text)
    } catch (error) {
      console.warn('Local search failed:', error)
      return []
    }
  }

  // Without an index the first search reads the whole store while the user
  // types; once the phrases have been listed, it is read when the page has
  // nothing else to do. A failing read shows at the next search.
  prepareSearchWhenIdle(): void {
    if (this.search || this.searchPreparing) return
    this.searchPreparing = true
    const prepare = () => {
      this.searchPreparing = false
      if (!this.search) this.searchIndex().catch(() => {})
    }
    if (typeof requestIdleCallback === 'function') requestIdleCallback(prepare, { timeout: 2000 })
    else setTimeout(prepare)
  }

  private async searchIndex(): Promise<PhraseSearchIndex> {
    const db = this.database()
    const writes = db.writeCount(STORES.PHRASES)
    if (this.search && this.search.writes === writes) return this.search.index
    const index = PhraseSearchIndex.fromStore(await db.getAll<Phrase>(STORES.PHRASES))
    this.search = { writes, index }
    return index
  }
}
