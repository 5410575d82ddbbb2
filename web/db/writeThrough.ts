// The changes of one kind of record (categories, groups, phrases): each goes
// to the service first and, once the service has taken it, to the local
// database, so a change the service refused never reaches the local copy.
// The service's answer decides the outcome: a change it took is saved even
// when the local write then fails; that failure goes to `outcome.failed`, and
// the local copy is brought in line by the next sync. A local write that
// succeeds goes to `outcome.written`: the copy takes writes again.
import type { ReorderPair } from '../api/types'

interface ServiceKind<T, I> {
  create(input: I): Promise<T>
  update(id: string, input: Partial<I>): Promise<T>
  delete(id: string): Promise<unknown>
  reorder(pairs: ReorderPair[]): Promise<unknown>
}

export interface LocalKind<T> {
  // Stores a record as the service answered it.
  put(record: T): Promise<unknown>
  // Stores a newly created record, where that takes another road than put.
  putCreated?(record: T): Promise<unknown>
  remove(id: string): Promise<unknown>
  reorder(pairs: ReorderPair[]): Promise<unknown>
}

export interface WriteThrough<T, I> {
  create(input: I): Promise<T>
  update(id: string, input: Partial<I>): Promise<T>
  delete(id: string): Promise<void>
  reorder(pairs: ReorderPair[]): Promise<void>
  // Any other service call that answers with a record to store.
  through(call: () => Promise<T>): Promise<T>
}

export interface LocalOutcome {
  failed(error: unknown): Promise<void>
  written(): void
  // Told of each local write as it begins, so that it can be made again.
  begun?(write: () => Promise<unknown>): void
  // Who awaits the local write of a created record: the creation itself
  // (null), or the collector answered here, to which the write is handed
  // while the creation answers at once (an import gathers its creations'
  // writes into few transactions).
  writeBehind?(): ((stored: Promise<void>) => void) | null
}

export function writeThrough<T, I>(
  service: ServiceKind<T, I>,
  local: LocalKind<T>,
  outcome: LocalOutcome,
): WriteThrough<T, I> {
  const follow = async (write: () => Promise<unknown>): Promise<void> => {
    outcome.begun?.(write)
    try {
      await write()
    } catch (error) {
      await outcome.failed(error)
      return
    }
    outcome.written()
  }
  const through = async (call: () => Promise<T>): Promise<T> => {
    const record = await call()
    await follow(() => local.put(record))
    return record
  }
  return {
    async create(input) {
      const record = await service.create(input)
      const stored = follow(() => (local.putCreated ? local.putCreated(record) : local.put(record)))
      const collector = outcome.writeBehind?.()
      if (collector) collector(stored)
      else await stored
      return record
    },
    update: (id, input) => through(() => service.update(id, input)),
    async delete(id) {
      await service.delete(id)
      await follow(() => local.remove(id))
    },
    async reorder(pairs) {
      await service.reorder(pairs)
      await follow(() => local.reorder(pairs))
    },
    through,
  }
}
