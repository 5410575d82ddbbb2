// An in-memory library with every action the import asks of the application
// state, for the import's unit tests: it records every call but the hotkey
// batch and the reorders, and a test may make chosen additions fail. Its lists stand for the
// service too: a read of the service changes nothing unless a test says
// otherwise. Never imported by the program.
import type { Category, CategoryInput, Group, GroupInput, Phrase, PhraseInput, ReorderPair } from '../api/types'
import type { LocalSaveFailure } from '../db/localSaveFailure'
import type { LibraryTarget } from './importTarget'

export interface FakeLibrary extends LibraryTarget {
  isLoggedIn: boolean
  categories: Category[]
  groups: Group[]
  phrases: Phrase[]
  calls: string[]
  refuse: {
    category?: (name: string) => boolean
    group?: (name: string) => boolean
    phrase?: (text: string) => boolean
  }
}

export function fakeLibrary(
  initial: Partial<Pick<FakeLibrary, 'categories' | 'groups' | 'phrases'>> = {},
): FakeLibrary {
  let next = 1
  const id = (kind: string) => `${kind}-${next++}`
  const listeners = new Set<(failure: LocalSaveFailure) => void>()
  // Reorders are not recorded: nearly every import makes one.
  const reorder = (list: () => { id: string; sort_order: number }[]) => async (pairs: ReorderPair[]) => {
    for (const pair of pairs) {
      const record = list().find((r) => r.id === pair.id)
      if (record) record.sort_order = pair.sort_order
    }
  }
  const library: FakeLibrary = {
    isLoggedIn: true,
    categories: [...(initial.categories ?? [])],
    groups: [...(initial.groups ?? [])],
    phrases: [...(initial.phrases ?? [])],
    calls: [],
    refuse: {},
    async addCategory(input: CategoryInput) {
      library.calls.push(`addCategory ${input.name}`)
      if (library.refuse.category?.(input.name)) throw new Error(`refused category ${input.name}`)
      const record: Category = { id: id('c'), name: input.name, color: input.color || '#3b82f6', sort_order: 0 }
      library.categories.push(record)
      return record
    },
    async addGroup(input: GroupInput) {
      library.calls.push(`addGroup ${input.name}`)
      if (library.refuse.group?.(input.name)) throw new Error(`refused group ${input.name}`)
      const record: Group = {
        id: id('g'),
        name: input.name,
        color: input.color || '#3b82f6',
        category_id: input.category_id ?? null,
        sort_order: 0,
      }
      library.groups.push(record)
      return record
    },
    async addPhrase(input: PhraseInput) {
      library.calls.push(`addPhrase ${input.text}`)
      if (library.refuse.phrase?.(input.text)) throw new Error(`refused phrase ${input.text}`)
      const record: Phrase = {
        id: id('p'),
        text: input.text,
        title: input.title || null,
        title_color: input.title_color || null,
        group_id: input.group_id,
        hotkey: input.hotkey || null,
        sort_order: 0,
      }
      library.phrases.push(record)
      return record
    },
    async loadCategories() {
      library.calls.push('loadCategories')
    },
    async loadGroups() {
      library.calls.push('loadGroups')
    },
    async loadPhrases() {
      library.calls.push('loadPhrases')
    },
    reorderCategories: reorder(() => library.categories),
    reorderGroups: reorder(() => library.groups),
    reorderPhrases: reorder(() => library.phrases),
    async readCategoriesAndGroups() {
      library.calls.push('readCategoriesAndGroups')
    },
    async readPhrasesOfGroups(groupIds: string[]) {
      library.calls.push(`readPhrasesOfGroups ${groupIds.join(' ')}`)
    },
    onLocalSaveFailure(listener) {
      listeners.add(listener)
      return () => listeners.delete(listener)
    },
    batchPhraseShortcuts: (work) => work(),
    gatherPhraseWrites: (work) => work(),
  }
  return library
}

// The local write that follows `failAt` (a call as the fake records it:
// "addGroup Welcome", "readCategoriesAndGroups") fails for a full disk, and
// the library tells its listeners so; answers the listeners, so that a test
// sees that the import let go of them. The service read records its call.
export function localCopyFailingAt(library: FakeLibrary, failAt: string): Set<(failure: LocalSaveFailure) => void> {
  const listeners = new Set<(failure: LocalSaveFailure) => void>()
  const full: LocalSaveFailure = { cause: 'diskFull', detail: 'UnknownError: Connection is closing.' }
  library.onLocalSaveFailure = (listener) => {
    listeners.add(listener)
    return () => listeners.delete(listener)
  }
  for (const name of ['readCategoriesAndGroups', 'addCategory', 'addGroup', 'addPhrase'] as const) {
    const original = library[name]!.bind(library) as (input?: { name?: string; text?: string }) => Promise<unknown>
    library[name] = (async (input?: { name?: string; text?: string }) => {
      const answer = await original(input)
      const call = input ? `${name} ${input.name ?? input.text}` : name
      if (call === failAt) for (const listener of [...listeners]) listener(full)
      return answer
    }) as never
  }
  return listeners
}

// The library's content as (category name, group name, title, text) rows,
// independent of the generated ids.
export function contentOf(library: Pick<LibraryTarget, 'categories' | 'groups' | 'phrases'>): string[][] {
  return library.phrases.map((p) => {
    const group = library.groups.find((g) => g.id === p.group_id)
    const category = library.categories.find((c) => c.id === group?.category_id)
    return [category?.name ?? '(default)', group?.name ?? '(none)', p.title ?? '', p.text]
  })
}

// Library records with the fields the import and export read.
export const categoryRecord = (id: string, name: string, color = '#3b82f6'): Category => ({
  id,
  name,
  color,
  sort_order: 0,
})

export const groupRecord = (id: string, name: string, category_id: string | null, color = ''): Group => ({
  id,
  name,
  color,
  category_id,
  sort_order: 0,
})

export const phraseRecord = (
  id: string,
  text: string,
  group_id: string | null,
  title: string | null = null,
): Phrase => ({
  id,
  text,
  title,
  title_color: null,
  group_id,
  hotkey: null,
  sort_order: 0,
})
