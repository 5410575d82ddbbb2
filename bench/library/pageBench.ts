// Runs inside the host's page: times the library cache with a large library
// (write it into a fresh database the way a sync does, read the three lists
// back sorted the way the application loads them, search the phrases, and
// search again after adding, editing and deleting one phrase).
import { phraseApi } from '../../web/api/dataApi'
import type { Category, Group, Phrase, PhraseInput } from '../../web/api/types'
import { getSyncService, type SyncService } from '../../web/db/syncService'

export interface BenchOptions {
  categories: number
  groups: number
  phrases: number
  rounds: number
  words: string[]
}

export interface BenchRound {
  writeMs: number
  readMs: number
  firstSearchMs: number
  // The first search after one phrase was added, edited, deleted.
  searchAfterPhraseWriteMs: Record<PhraseWrite, number>
  searchMs: Record<string, number>
  hits: Record<string, number>
  counts: [number, number, number]
}

export type PhraseWrite = 'add' | 'edit' | 'delete'

// The single writes go through the sync service as the program makes them;
// the service's answers are stood in for here, since only the local part is
// timed.
function answerPhraseWritesLocally() {
  const record = (id: string, input: Partial<PhraseInput>) =>
    ({ id, title: null, title_color: null, hotkey: null, group_id: null, sort_order: 0, text: '', ...input }) as Phrase
  phraseApi.create = async (input) => record(crypto.randomUUID(), input)
  phraseApi.update = async (id, input) => record(id, input)
  phraseApi.delete = async () => null
}

async function timedSearchAfter(service: SyncService, write: () => Promise<unknown>, word: string): Promise<number> {
  await write()
  const start = performance.now()
  await service.searchPhrases(word)
  return performance.now() - start
}

const WORDS = [
  'customer',
  'delivery',
  'invoice',
  'thanks',
  'refund',
  'schedule',
  'meeting',
  'address',
  'warranty',
  'discount',
]

export function makeLibrary({ categories, groups, phrases }: BenchOptions) {
  const stamp = new Date().toISOString()
  const categoryList: Category[] = Array.from({ length: categories }, (_, c) => ({
    id: crypto.randomUUID(),
    user_id: 'bench',
    name: `Category ${c + 1}`,
    color: '#3b82f6',
    sort_order: categories - c,
    source: 'owned',
    member_count: 0,
    created_at: stamp,
    updated_at: stamp,
  }))
  const groupList: Group[] = Array.from({ length: groups }, (_, g) => ({
    id: crypto.randomUUID(),
    user_id: 'bench',
    name: `Group ${g + 1}`,
    color: '#3b82f6',
    category_id: categoryList[g % categories].id,
    sort_order: (g * 7919) % groups,
    permissions: { canView: true, canEdit: true, canDelete: true },
    created_at: stamp,
    updated_at: stamp,
  }))
  const phraseList: Phrase[] = Array.from({ length: phrases }, (_, p) => {
    const word = WORDS[p % WORDS.length]
    const attachment = p % 25 === 0 ? `\nfile:///home/user/Documents/attachment-${p}.pdf` : ''
    return {
      id: crypto.randomUUID(),
      user_id: 'bench',
      text: `Hello, this is phrase number ${p + 1} about the ${word}. Please let us know if anything else is needed.${attachment}`,
      title: p % 3 === 0 ? null : `Title ${p + 1} ${word}`,
      title_color: p % 5 === 0 ? '#FF6900' : null,
      group_id: groupList[p % groups].id,
      hotkey: null,
      sort_order: (p * 104729) % phrases,
      permissions: { canView: true, canEdit: true, canDelete: true },
      created_at: stamp,
      updated_at: stamp,
    }
  })
  return { categories: categoryList, groups: groupList, phrases: phraseList }
}

export async function runLibraryBench(options: BenchOptions): Promise<BenchRound[]> {
  const library = makeLibrary(options)
  answerPhraseWritesLocally()
  const rounds: BenchRound[] = []
  for (let round = 0; round < options.rounds; round++) {
    const service = await getSyncService(`bench-${crypto.randomUUID()}`)

    let start = performance.now()
    await service.updateLocalCache(library)
    const writeMs = performance.now() - start

    start = performance.now()
    const [categories, groups, phrases] = await Promise.all([
      service.getCategories(),
      service.getGroups(),
      service.getPhrases(),
    ])
    const readMs = performance.now() - start

    // The first search after the sync's write of the whole library.
    start = performance.now()
    await service.searchPhrases(options.words[0])
    const firstSearchMs = performance.now() - start

    const searchMs: Record<string, number> = {}
    const hits: Record<string, number> = {}
    for (const word of options.words) {
      start = performance.now()
      hits[word] = (await service.searchPhrases(word)).length
      searchMs[word] = performance.now() - start
    }
    const word = options.words[0]
    const groupId = library.groups[0].id
    let added: Phrase | undefined
    const searchAfterPhraseWriteMs: Record<PhraseWrite, number> = {
      add: await timedSearchAfter(
        service,
        async () => {
          added = await service.phrases.create({
            text: `A new ${word} phrase`,
            title: 'New',
            title_color: null,
            group_id: groupId,
            hotkey: null,
          })
        },
        word,
      ),
      edit: await timedSearchAfter(
        service,
        () => service.phrases.update(added!.id, { text: `An edited ${word} phrase`, group_id: groupId }),
        word,
      ),
      delete: await timedSearchAfter(service, () => service.phrases.delete(added!.id), word),
    }

    rounds.push({
      writeMs,
      readMs,
      firstSearchMs,
      searchAfterPhraseWriteMs,
      searchMs,
      hits,
      counts: [categories.length, groups.length, phrases.length],
    })
    await service.clearLocalData()
  }
  return rounds
}
