// What an import asks the service itself beyond the creations: nothing while
// every creation is answered. A creation that got no answer, or that the
// service failed inside (5xx), may still have stored its record: such records
// are looked for once, after their step, with one read of the service for all
// of them.
import { unknownOutcomeOf, type UnknownOutcome } from '../api/serviceFailure'
import type { ImportCounts, LibraryTarget } from './importTarget'
import type { LocalSaveWatch } from './localSaveWatch'

// A category or group whose creation got no answer (or a service failure)
// and that the service does not hold afterwards (or could not be read): the
// import stops before anything is filed under it.
export class CreationNotConfirmed extends Error {
  constructor(readonly outcome: UnknownOutcome) {
    super(
      outcome.cause === 'noAnswer'
        ? 'The connection dropped while the import created a category or group'
        : `The service failed (status ${outcome.status}) while the import created a category or group`,
    )
    this.name = 'CreationNotConfirmed'
  }
}

// What an import that stopped at such a category or group did with the
// file's `total` phrases: none was sent.
export function notConfirmedCounts(outcome: UnknownOutcome, total: number): ImportCounts {
  const counts: ImportCounts = { successCount: 0, failCount: 0 }
  if (outcome.cause === 'noAnswer') counts.unconfirmedCount = total
  else counts.serviceFailed = { count: total, statuses: [outcome.status] }
  return counts
}

// One category or group of an import step.
export interface StepItem<T> {
  // Items of one key stand for one record: only the first is created.
  key: string
  // The library's record for the item, as the lists stand now.
  existing(): T | undefined
  create(): Promise<T>
  // Logged with the cause when the service refuses the creation; without
  // one, a refusal is passed on.
  failureLine?: string
}

// The number of records a step will create: the distinct keys of the items
// the library does not hold yet.
export const createCount = <T>(items: StepItem<T>[]) =>
  new Set(items.filter((item) => item.existing() === undefined).map((item) => item.key)).size

// Answers, in order, each item's record: the existing one, the created one,
// or undefined when the service refused it (the refusal logged). Creations are made one after the
// other; nothing is read again after a creation, as the add action puts the
// record into its list.
export async function createStep<T>(
  items: StepItem<T>[],
  library: Pick<LibraryTarget, 'readLibraryFromService'>,
  localSaves: LocalSaveWatch,
): Promise<(T | undefined)[]> {
  const results: (T | undefined)[] = []
  const unknown = new Map<string, UnknownOutcome>()
  const waiting: number[] = []
  for (const [index, item] of items.entries()) {
    const found = item.existing()
    if (found !== undefined || unknown.has(item.key)) {
      results[index] = found
      if (found === undefined) waiting.push(index)
      continue
    }
    localSaves.check()
    try {
      results[index] = await item.create()
    } catch (error) {
      const outcome = unknownOutcomeOf(error)
      if (outcome) {
        unknown.set(item.key, outcome)
        waiting.push(index)
      } else if (item.failureLine) {
        console.error(item.failureLine, error)
      } else {
        throw error
      }
    }
  }
  if (waiting.length === 0) return results
  await readAfterUnknown(library, [...unknown.values()][0])
  for (const index of waiting) {
    const found = items[index].existing()
    if (found === undefined) throw new CreationNotConfirmed(unknown.get(items[index].key) ?? { cause: 'noAnswer' })
    results[index] = found
  }
  return results
}

async function readAfterUnknown(library: Pick<LibraryTarget, 'readLibraryFromService'>, outcome: UnknownOutcome) {
  try {
    await library.readLibraryFromService()
  } catch (error) {
    console.error('Failed to read the library from the service after a creation without an answer:', error)
    throw new CreationNotConfirmed(outcome)
  }
}
