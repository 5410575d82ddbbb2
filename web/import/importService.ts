// What an import asks the service itself beyond the creations: nothing while
// every creation is answered. A creation that got no answer, or that the
// service failed inside (5xx), may still have stored its record: such records
// are looked for once, after their step, with one read of the service for all
// of them.
import { HttpStatusError, unknownOutcomeOf, type UnknownOutcome } from '../api/serviceFailure'
import type { CreationFailure, ImportCounts, LibraryTarget, NotCreated } from './importTarget'
import type { LocalSaveWatch } from './localSaveWatch'

// A category or group whose creation got no answer and that the service does
// not hold afterwards (or could not be read): the connection is gone, and
// the import stops before anything is filed under it.
export class CreationNotConfirmed extends Error {
  constructor() {
    super('The connection dropped while the import created a category or group')
    this.name = 'CreationNotConfirmed'
  }
}

// What an import that stopped at such a category or group did with the
// file's `total` phrases: none was sent.
export const notConfirmedCounts = (total: number): ImportCounts => ({
  successCount: 0,
  failCount: 0,
  unconfirmedCount: total,
})

export type StepResult<T> = { record: T } | { failure: CreationFailure }

// One category or group of an import step.
export interface StepItem<T> {
  // Items of one key stand for one record: only the first is created.
  key: string
  // The library's record for the item, as the lists stand now.
  existing(): T | undefined
  create(): Promise<T>
  // Logged with the cause when the creation fails; without one, a refusal
  // is passed on.
  failureLine?: string
}

// The number of records a step will create: the distinct keys of the items
// the library does not hold yet.
export const createCount = <T>(items: StepItem<T>[]) =>
  new Set(items.filter((item) => item.existing() === undefined).map((item) => item.key)).size

const refusalOf = (error: unknown): CreationFailure =>
  error instanceof HttpStatusError ? { cause: 'refused', status: error.status } : { cause: 'refused' }

// Answers, in order, each item's record (the existing one or the created
// one) or why it could not be created, which is logged once per record.
// Creations are made one after the other; nothing is read again after a
// creation, as the add action puts the record into its list.
export async function createStep<T>(
  items: StepItem<T>[],
  library: Pick<LibraryTarget, 'readCategoriesAndGroups'>,
  localSaves: LocalSaveWatch,
): Promise<StepResult<T>[]> {
  const results: StepResult<T>[] = []
  const failed = new Map<string, CreationFailure>()
  const unknown = new Map<string, UnknownOutcome>()
  const waiting: number[] = []
  for (const [index, item] of items.entries()) {
    const found = item.existing()
    const failure = failed.get(item.key)
    if (found !== undefined || failure) {
      results[index] = found !== undefined ? { record: found } : { failure: failure! }
      continue
    }
    if (unknown.has(item.key)) {
      waiting.push(index)
      continue
    }
    localSaves.check()
    try {
      results[index] = { record: await item.create() }
    } catch (error) {
      const outcome = unknownOutcomeOf(error)
      if (outcome) {
        unknown.set(item.key, outcome)
        waiting.push(index)
      } else if (item.failureLine) {
        console.error(item.failureLine, error)
        failed.set(item.key, refusalOf(error))
        results[index] = { failure: failed.get(item.key)! }
      } else {
        throw error
      }
    }
  }
  if (waiting.length === 0) return results
  const read = await readAfterUnknown(library)
  for (const index of waiting) {
    const item = items[index]
    const found = read ? item.existing() : undefined
    if (found !== undefined) {
      results[index] = { record: found }
      continue
    }
    const outcome = unknown.get(item.key)!
    // The connection is gone: nothing more would reach the service.
    if (outcome.cause === 'noAnswer') throw new CreationNotConfirmed()
    if (!failed.has(item.key))
      console.error(item.failureLine ?? 'Failed to import:', `the service failed (status ${outcome.status})`)
    failed.set(item.key, outcome)
    results[index] = { failure: outcome }
  }
  return results
}

// Whether the service could be read; a record it was not read for counts
// as not held.
async function readAfterUnknown(library: Pick<LibraryTarget, 'readCategoriesAndGroups'>): Promise<boolean> {
  try {
    await library.readCategoriesAndGroups()
    return true
  } catch (error) {
    console.error(
      'Failed to read the categories and groups from the service after a creation without an answer:',
      error,
    )
    return false
  }
}

// The phrases left out because their category or group could not be made,
// counted per record in the order first met.
export function notCreatedTally() {
  const entries = new Map<string, NotCreated>()
  return {
    leaveOut(key: string, kind: NotCreated['kind'], name: string, failure: CreationFailure) {
      const entry = entries.get(key) ?? { kind, name, failure, phrases: 0 }
      entry.phrases++
      entries.set(key, entry)
    },
    // The counts with the records that left phrases out, if any.
    addTo(counts: ImportCounts): ImportCounts {
      return entries.size ? { ...counts, notCreated: [...entries.values()] } : counts
    },
  }
}
