// The phrase step of both import paths: the phrases are created through the
// library store with up to IMPORT_IN_FLIGHT requests at once, the toast counting
// the rows as they finish. Requests that overtake each other can reach the
// service out of file order, which then numbers them out of order; a single
// reorder at the end puts them back in the order of the file.
//
// A request that got no answer (or a failure inside the service) may still
// have created its phrase: it counts as unknown, and the import ends by
// reading the service and counting what is there. A local write that fails
// (seen by the import's watch) stops it: the service keeps what it took.
import type { Phrase, PhraseInput, ReorderPair } from '../api/types'
import { isMessageTooLong } from '../library/phraseText'
import { formatCount, t } from '../i18n'
import type { LocalSaveFailure } from '../stores/storageNotice'
import type { ImportContext, ImportCounts, LibraryTarget } from './importTarget'
import { unknownOutcomeOf, type UnknownOutcome } from '../api/serviceFailure'
import { StoppedByLocalSave, type LocalSaveWatch } from './localSaveWatch'
import { storageRoomFor } from '../host/storageFolder'

export const IMPORT_IN_FLIGHT = 6

interface ImportProgress {
  // One more row finished, whatever its outcome.
  step(): void
}

function importProgress(total: number, context: ImportContext): ImportProgress {
  let done = 0
  return {
    step() {
      done++
      context.showToast(t('toast.importProgress', { done: formatCount(done), total: formatCount(total) }), 'info')
    },
  }
}

// Runs `work` for every item, at most `limit` at a time, and resolves when
// all have finished; `work` handles its own failures. Once `stopped` answers
// true no further item is started.
export async function forEachInFlight<T>(
  items: T[],
  limit: number,
  work: (item: T) => Promise<void>,
  stopped: () => boolean = () => false,
): Promise<void> {
  let next = 0
  const lane = async () => {
    while (next < items.length && !stopped()) await work(items[next++])
  }
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane))
}

// The pairs that give the created records of each group (by `groupOf`: a
// phrase's group, a group's category) strictly ascending numbers in the order
// of `created` (file order), reusing the numbers the service gave; numbers
// that tie (a service that numbers nothing) are moved up one past the last.
export function fileOrderPairs<T extends { id: string; sort_order?: number }>(
  created: T[],
  groupOf: (record: T) => unknown = (record) => (record as { group_id?: unknown }).group_id,
): ReorderPair[] {
  const byGroup = new Map<unknown, T[]>()
  for (const record of created) {
    if (typeof record.sort_order !== 'number') return []
    const group = byGroup.get(groupOf(record)) ?? []
    group.push(record)
    byGroup.set(groupOf(record), group)
  }
  const pairs: ReorderPair[] = []
  for (const group of byGroup.values()) {
    const numbers = group.map((r) => r.sort_order as number).sort((a, b) => a - b)
    for (let i = 1; i < numbers.length; i++) if (numbers[i] <= numbers[i - 1]) numbers[i] = numbers[i - 1] + 1
    group.forEach((record, position) => {
      if (record.sort_order !== numbers[position]) pairs.push({ id: record.id, sort_order: numbers[position] })
    })
  }
  return pairs
}

// Puts the records an import created into the order of the file, with one
// reorder; a failure leaves them as the service numbered them.
export async function keepFileOrder<T extends { id: string; sort_order?: number }>(
  created: T[],
  reorder: (pairs: ReorderPair[]) => Promise<void>,
  groupOf?: (record: T) => unknown,
): Promise<void> {
  const pairs = fileOrderPairs(created, groupOf)
  if (pairs.length === 0) return
  try {
    await reorder(pairs)
  } catch (error) {
    console.error('Failed to keep the imported records in file order:', error)
  }
}

// What makes two phrases of a group the same: their text (the backup's
// rule), their title and text, or nothing (a sheet adds every row, as the
// import template's sample rows need).
export type SameWhen = 'text' | 'titleAndText' | 'never'

const phraseKey = (phrase: Pick<PhraseInput, 'group_id' | 'text' | 'title'>, sameWhen: SameWhen) =>
  JSON.stringify(
    sameWhen === 'text' ? [phrase.group_id, phrase.text] : [phrase.group_id, phrase.title ?? null, phrase.text],
  )

function presentKeys(phrases: readonly Phrase[], sameWhen: SameWhen): Set<string> {
  return new Set(phrases.map((p) => phraseKey(p, sameWhen)))
}

// How many phrases of each group, title and text the list holds.
function keyCounts(phrases: readonly Phrase[]): Map<string, number> {
  const counts = new Map<string, number>()
  for (const p of phrases) {
    const key = phraseKey(p, 'titleAndText')
    counts.set(key, (counts.get(key) ?? 0) + 1)
  }
  return counts
}

export interface NewPhrases {
  inputs: PhraseInput[]
  // Already in their group, in the library or earlier in the list.
  presentCount: number
  // Longer than a phrase may be: named by title or the start of the text.
  tooLong: string[]
}

const phraseName = (input: Pick<PhraseInput, 'title' | 'text'>) => input.title || input.text.slice(0, 20)

// The phrases of a file that are to be created: one whose text already
// stands in its group is skipped, one too long is refused by name.
export function newPhrases(
  candidates: PhraseInput[],
  library: Pick<LibraryTarget, 'phrases'>,
  sameWhen: SameWhen = 'text',
): NewPhrases {
  const present = presentKeys(library.phrases, sameWhen)
  const result: NewPhrases = { inputs: [], presentCount: 0, tooLong: [] }
  for (const input of candidates) {
    const key = phraseKey(input, sameWhen)
    if (sameWhen !== 'never' && present.has(key)) {
      result.presentCount++
    } else if (isMessageTooLong(input.text)) {
      result.tooLong.push(phraseName(input))
    } else {
      present.add(key)
      result.inputs.push(input)
    }
  }
  return result
}

// The counts of the created phrases with those skipped before.
export function withSkipped(counts: ImportCounts, skipped: Pick<NewPhrases, 'presentCount' | 'tooLong'>): ImportCounts {
  const result = { ...counts }
  if (skipped.presentCount > 0) result.presentCount = skipped.presentCount
  if (skipped.tooLong.length > 0) result.tooLong = skipped.tooLong
  return result
}

type Outcome = { kind: 'created' | 'refused' | 'notSent' } | ({ kind: 'unknown' } & UnknownOutcome)

// Creates the phrases, several at once, and counts how each ended; the
// "Importing" toast comes only when there is a phrase to create.
// A local copy that cannot take the phrases now would miss every one the
// service takes: the import stops before it sends any (the disk is full
// before the import, say, and nothing before the phrases needed a write).
async function refuseWithoutLocalRoom(inputs: PhraseInput[]): Promise<void> {
  if (!inputs.length) return
  const characters = inputs.reduce((sum, input) => sum + input.text.length + (input.title?.length ?? 0), 0)
  const fault = await storageRoomFor(characters)
  if (fault) throw new StoppedByLocalSave({ cause: fault, detail: 'no room in the storage folder for the phrases' })
}

export async function createPhrases(
  inputs: PhraseInput[],
  context: ImportContext,
  failureLine: string,
  localSaves: LocalSaveWatch,
): Promise<ImportCounts> {
  const { library } = context
  await refuseWithoutLocalRoom(inputs)
  if (inputs.length) context.showToast(t('toast.importingPhrases', { count: formatCount(inputs.length) }), 'info')
  const progress = importProgress(inputs.length, context)
  const outcomes = new Map<PhraseInput, Outcome>()
  const created = new Map<PhraseInput, Phrase>()
  const heldBefore = keyCounts(library.phrases)
  // The local writes follow the creations in few transactions; the watch
  // hears of one that fails as it ends.
  await library.gatherPhraseWrites(() =>
    forEachInFlight(
      inputs,
      IMPORT_IN_FLIGHT,
      async (input) => {
        try {
          created.set(input, await library.addPhrase(input))
          outcomes.set(input, { kind: 'created' })
        } catch (error) {
          const unknown = unknownOutcomeOf(error)
          outcomes.set(input, unknown ? { kind: 'unknown', ...unknown } : { kind: 'refused' })
          if (!unknown) console.error(failureLine, error)
        }
        progress.step()
      },
      () => localSaves.failure() !== undefined,
    ),
  )
  const stoppedBy = localSaves.failure()
  for (const input of inputs) if (!outcomes.has(input)) outcomes.set(input, { kind: 'notSent' })

  const uncertain = [...outcomes.values()].some((o) => o.kind === 'unknown' || o.kind === 'notSent')
  if (uncertain) await findOnService(inputs, outcomes, library, heldBefore)

  if (!stoppedBy)
    await keepFileOrder(
      inputs.flatMap((input) => created.get(input) ?? []),
      (pairs) => library.reorderPhrases(pairs),
    )
  return countsOf([...outcomes.values()], stoppedBy)
}

function countsOf(outcomes: Outcome[], stoppedBy: LocalSaveFailure | undefined): ImportCounts {
  const count = (kind: Outcome['kind']) => outcomes.filter((o) => o.kind === kind).length
  const counts: ImportCounts = { successCount: count('created'), failCount: count('refused') }
  const failedStatuses = outcomes.flatMap((o) =>
    o.kind === 'unknown' && o.cause === 'serviceFailed' ? [o.status] : [],
  )
  const unconfirmed = count('notSent') + count('unknown') - failedStatuses.length
  if (unconfirmed > 0) counts.unconfirmedCount = unconfirmed
  if (failedStatuses.length > 0)
    counts.serviceFailed = {
      count: failedStatuses.length,
      statuses: [...new Set(failedStatuses)].sort((a, b) => a - b),
    }
  if (stoppedBy) counts.stoppedBy = stoppedBy
  return counts
}

// Reads the phrases of the groups an import writes into, as the service
// holds them now, from the groups the library held before the import made
// any (`held`): a group made by the import holds only what it adds.
export async function readTargetGroups(
  inputs: PhraseInput[],
  held: ReadonlySet<string>,
  library: Pick<LibraryTarget, 'readPhrasesOfGroups'>,
): Promise<void> {
  const ids = [...new Set(inputs.map((input) => input.group_id))].filter((id): id is string => !!id && held.has(id))
  if (ids.length) await library.readPhrasesOfGroups(ids)
}

// Reads the service's groups of the import once and counts each phrase whose request got no answer
// (or that was never sent) as created when the service holds one more of its
// group, title and text than before the import, beyond those answered: a
// sheet may add a text its group already holds.
async function findOnService(
  inputs: PhraseInput[],
  outcomes: Map<PhraseInput, Outcome>,
  library: LibraryTarget,
  heldBefore: Map<string, number>,
) {
  try {
    await library.readPhrasesOfGroups([...new Set(inputs.flatMap((input) => input.group_id ?? []))])
  } catch (error) {
    console.error("Failed to read the import's groups from the service after the import:", error)
    return
  }
  const added = keyCounts(library.phrases)
  for (const [key, count] of heldBefore) added.set(key, (added.get(key) ?? 0) - count)
  const takeOne = (input: PhraseInput) => {
    const key = phraseKey(input, 'titleAndText')
    const count = added.get(key) ?? 0
    if (count <= 0) return false
    added.set(key, count - 1)
    return true
  }
  const isUnsure = (input: PhraseInput) => ['unknown', 'notSent'].includes(outcomes.get(input)?.kind ?? '')
  for (const input of inputs) if (outcomes.get(input)?.kind === 'created') takeOne(input)
  for (const input of inputs) if (isUnsure(input) && takeOne(input)) outcomes.set(input, { kind: 'created' })
}
