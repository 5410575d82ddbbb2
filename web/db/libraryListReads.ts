// The reads of one list of the library: from the local copy when it holds
// any and is not stale, otherwise from the service, whose answer is kept in
// the copy. A stale copy is rebuilt by a sync first, or shown as it is while
// the service cannot be read.
import { isSignInExpired } from '../api/serviceFailure'
import { bySortOrder } from '../library/sortOrder'
import type { LibraryLists, ListKind } from './libraryLists'
import { writeLibraryReadMark } from './libraryMarks'
import type { LocalDatabase, StoreName } from './localDatabase'
import { reportCopyShownBehind } from './copyShownBehind'

// What the reads need of the service that owns the local copy.
export interface ListReadHost {
  localCopy(): LocalDatabase | null
  cacheStale(): boolean
  database(): LocalDatabase
  syncFromServer(): Promise<Required<LibraryLists>>
  localWriteFailed(error: unknown): void
}

export class LibraryListReads {
  // A stale copy is shown as it is: the service could not rebuild it.
  shownBehind = false

  constructor(private readonly host: ListReadHost) {}

  // Every list is answered in sort_order, whichever road it took: the
  // service does not promise an order.
  async getList<T extends { sort_order?: number }>(
    kind: ListKind,
    store: StoreName,
    fetchAll: () => Promise<T[]>,
    useCache: boolean,
    // Writes a list fetched from the service into the store.
    keep: (list: T[]) => Promise<unknown> = (list) => this.host.database().putBatch(store, list),
  ): Promise<T[]> {
    if (!this.host.localCopy() || this.host.cacheStale()) return this.listOfStaleCopy<T>(kind, store, useCache)
    if (useCache) {
      try {
        const cached = await this.host.database().getAll<T>(store)
        if (cached.length > 0) return bySortOrder(cached)
      } catch (error) {
        console.warn(`Failed to get cached ${kind}:`, error)
      }
    }
    const list = await fetchAll()
    if (list.length > 0) {
      try {
        await keep(list)
        const db = this.host.localCopy()
        if (db) writeLibraryReadMark(db.dbName)
      } catch (error) {
        this.host.localWriteFailed(error)
      }
    }
    return bySortOrder(list)
  }

  // A copy that missed changes is rebuilt from the service first. When the
  // service cannot be read (no answer, a failure of its own), the copy is
  // shown as it is, and the user told once that it may be behind; the next
  // sync rebuilds it. Until then the cached reads do not ask the service
  // again (one failed read per start, not one per list). A sign-in the
  // service refused is passed on: that user's copy is not shown.
  private async listOfStaleCopy<T extends { sort_order?: number }>(
    kind: ListKind,
    store: StoreName,
    useCache: boolean,
  ): Promise<T[]> {
    const db = this.host.localCopy()
    if (db && useCache && this.shownBehind) return bySortOrder(await db.getAll<T>(store))
    try {
      const lists = await this.host.syncFromServer()
      return bySortOrder(lists[kind] as unknown as T[])
    } catch (error) {
      if (!db || isSignInExpired(error)) throw error
      const copy = bySortOrder(await db.getAll<T>(store))
      if (!this.shownBehind) {
        this.shownBehind = true
        console.warn('The service could not be read; the local copy is shown as it is:', error)
        reportCopyShownBehind()
      }
      return copy
    }
  }
}
