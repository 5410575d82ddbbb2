// The phrase step of both import paths: the phrases are created through the
// app store with up to IMPORT_IN_FLIGHT requests at once, the toast counting
// the rows as they finish. Requests that overtake each other can reach the
// service out of file order, which then numbers them out of order; a single
// reorder at the end puts them back in the order of the file.
import type { Phrase, PhraseInput, ReorderPair } from '../api/types'
import { t } from '../i18n'
import { logError } from './errorLine'
import type { ImportContext, ImportCounts } from './importTarget'

export const IMPORT_IN_FLIGHT = 6

export interface ImportProgress {
  // One more row finished, whatever its outcome.
  step(): void
}

export function importProgress(total: number, context: ImportContext): ImportProgress {
  let done = 0
  return {
    step() {
      done++
      context.showToast(t('toast.importProgress', { done: done.toLocaleString(), total: total.toLocaleString() }), 'info')
    },
  }
}

// Runs `work` for every item, at most `limit` at a time, and resolves when
// all have finished; `work` handles its own failures.
export async function forEachInFlight<T>(items: T[], limit: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0
  const lane = async () => {
    while (next < items.length) await work(items[next++])
  }
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane))
}

// The pairs that give the created phrases of each group ascending numbers in
// the order of `created` (file order), reusing the numbers the service gave.
export function fileOrderPairs(created: Phrase[]): ReorderPair[] {
  const byGroup = new Map<string | null, Phrase[]>()
  for (const phrase of created) {
    if (typeof phrase.sort_order !== 'number') return []
    const group = byGroup.get(phrase.group_id) ?? []
    group.push(phrase)
    byGroup.set(phrase.group_id, group)
  }
  const pairs: ReorderPair[] = []
  for (const group of byGroup.values()) {
    const numbers = group.map((p) => p.sort_order).sort((a, b) => a - b)
    group.forEach((phrase, position) => {
      if (phrase.sort_order !== numbers[position]) pairs.push({ id: phrase.id, sort_order: numbers[position] })
    })
  }
  return pairs
}

export async function createPhrases(
  inputs: PhraseInput[],
  context: ImportContext,
  progress: ImportProgress,
  failureLine: (input: PhraseInput) => string,
): Promise<ImportCounts> {
  const { library } = context
  const counts: ImportCounts = { successCount: 0, failCount: 0 }
  const created = new Map<PhraseInput, Phrase>()
  await forEachInFlight(inputs, IMPORT_IN_FLIGHT, async (input) => {
    try {
      created.set(input, await library.addPhrase(input))
      counts.successCount++
    } catch (error) {
      counts.failCount++
      logError(failureLine(input), error)
    }
    progress.step()
  })
  const pairs = fileOrderPairs(inputs.flatMap((input) => created.get(input) ?? []))
  if (pairs.length > 0 && library.reorderPhrases) {
    try {
      await library.reorderPhrases(pairs)
    } catch (error) {
      logError('Failed to keep the imported phrases in file order:', error)
    }
  }
  return counts
}
