// What the library import needs of the application state: the three lists as
// they stand at each moment, the add actions (service, local database, list),
// the loads and reorders, the read of the service, the gathering and the
// watch of local writes and the batching of phrase hotkeys. The library store provides it, the
// phrase hotkeys store the batching (settings/dataSettings puts them together).
import type { Category, CategoryInput, Group, GroupInput, Phrase, PhraseInput, ReorderPair } from '../api/types'
import type { LocalSaveFailure } from '../stores/storageNotice'

export type ToastType = 'success' | 'error' | 'info'
export type ShowToast = (message: string, type?: ToastType) => void

export interface LibraryTarget {
  // Imports create records on the service, so they need a signed-in user.
  readonly isLoggedIn: boolean
  readonly categories: Category[]
  readonly groups: Group[]
  readonly phrases: Phrase[]
  // Each puts the created record into its list.
  addCategory(input: CategoryInput): Promise<Category>
  addGroup(input: GroupInput): Promise<Group>
  addPhrase(input: PhraseInput): Promise<Phrase>
  loadCategories(): Promise<void>
  loadGroups(): Promise<void>
  loadPhrases(): Promise<void>
  // Give records new sort numbers on the service and in the lists.
  reorderPhrases(pairs: ReorderPair[]): Promise<void>
  reorderCategories(pairs: ReorderPair[]): Promise<void>
  reorderGroups(pairs: ReorderPair[]): Promise<void>
  // Reads the service's categories and groups into the lists (and the local
  // copy what it lacks of them); fails when the service cannot be read. The
  // import matches against what the service holds before it creates
  // anything, and confirms what got no answer against a read made after.
  readCategoriesAndGroups(): Promise<void>
  // Reads the service's phrases of these groups into the list in place of
  // those it held (and the local copy what it lacks of them); fails when
  // the service cannot be read. Only the groups an import writes into are
  // read: the cost follows the import, not the library.
  readPhrasesOfGroups(groupIds: string[]): Promise<void>
  // Runs the work with the local writes of the phrases it adds gathered into
  // few transactions, each add answering once the service has taken its
  // phrase; every such write has ended when it settles.
  gatherPhraseWrites<T>(work: () => Promise<T>): Promise<T>
  // Calls the listener for each local write that fails after the service
  // took the change; answers the unsubscribe.
  onLocalSaveFailure(listener: (failure: LocalSaveFailure) => void): () => void
  // Runs the whole import with one registration of the phrase hotkeys at its
  // end instead of one after every added phrase.
  batchPhraseShortcuts<T>(work: () => Promise<T>): Promise<T>
}

// What an import did with the file's phrases. The optional counts are left
// out when they are 0.
export interface ImportCounts {
  // Created, as the service answered or a read of it afterwards showed.
  successCount: number
  // Refused by the service, or left without a group.
  failCount: number
  // Sent without an answer and not found on the service afterwards (or not
  // sent once the connection was gone).
  unconfirmedCount?: number
  // Failed inside the service (a 5xx answer without the record) and not
  // found on it afterwards; the statuses it answered.
  serviceFailed?: { count: number; statuses: number[] }
  // Already in the library (or earlier in the file) and skipped.
  presentCount?: number
  // Longer than a phrase may be, refused before anything was sent: their
  // titles, or the start of their texts.
  tooLong?: string[]
  // A local write failed: the import stopped there.
  stoppedBy?: LocalSaveFailure
  // Categories and groups that could not be created, each with the number
  // of the file's phrases filed under it, which were therefore not imported.
  notCreated?: NotCreated[]
}

// Why a category or group of an import could not be created: the service
// refused it (with its status, when it answered one), or failed inside and
// does not hold it afterwards.
export type CreationFailure = { cause: 'refused'; status?: number } | { cause: 'serviceFailed'; status: number }

export interface NotCreated {
  kind: 'category' | 'group'
  name: string
  failure: CreationFailure
  // The phrases of the file that were to go into it.
  phrases: number
}

export interface ImportContext {
  library: LibraryTarget
  showToast: ShowToast
}
