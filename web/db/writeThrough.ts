// The changes of one kind of record (categories, groups, phrases): each goes
// to the service first and, once the service has taken it, to the local
// database, so a change the service refused never reaches the local copy.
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

export function writeThrough<T, I>(service: ServiceKind<T, I>, local: LocalKind<T>): WriteThrough<T, I> {
  const through = async (call: () => Promise<T>): Promise<T> => {
    const record = await call()
    await local.put(record)
    return record
  }
  return {
    async create(input) {
      const record = await service.create(input)
      await (local.putCreated ? local.putCreated(record) : local.put(record))
      return record
    },
    update: (id, input) => through(() => service.update(id, input)),
    async delete(id) {
      await service.delete(id)
      await local.remove(id)
    },
    async reorder(pairs) {
      await service.reorder(pairs)
      await local.reorder(pairs)
    },
    through,
  }
}
