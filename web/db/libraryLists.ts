// The three lists of a library, as a read of the service answers them.
import type { Category, Group, Phrase } from '../api/types'

export interface LibraryLists {
  categories?: Category[]
  groups?: Group[]
  phrases?: Phrase[]
}

export type ListKind = 'categories' | 'groups' | 'phrases'
