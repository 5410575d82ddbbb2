// What the library import needs of the application state: the three lists as
// they stand at each moment, the add actions (service, local database, list)
// and the loads. The `app` store provides all of it.
import type { Category, CategoryInput, Group, GroupInput, Phrase, PhraseInput, ReorderPair } from '../api/types'
import type { ShowToast } from './toastKinds'

export interface LibraryTarget {
  // Imports create records on the service, so they need a signed-in user.
  readonly isLoggedIn: boolean
  readonly categories: Category[]
  readonly groups: Group[]
  readonly phrases: Phrase[]
  addCategory(input: CategoryInput): Promise<Category>
  addGroup(input: GroupInput): Promise<Group>
  addPhrase(input: PhraseInput): Promise<Phrase>
  loadCategories(): Promise<void>
  loadGroups(): Promise<void>
  loadPhrases(): Promise<void>
  // Gives phrases new sort numbers on the service and in the lists.
  reorderPhrases?(pairs: ReorderPair[]): Promise<void>
  // Runs the whole import with one registration of the phrase hotkeys at its
  // end instead of one after every added phrase.
  batchPhraseShortcuts?<T>(work: () => Promise<T>): Promise<T>
}

export interface ImportCounts {
  successCount: number
  failCount: number
}

export interface ImportContext {
  library: LibraryTarget
  showToast: ShowToast
}
