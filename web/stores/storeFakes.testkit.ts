// Stand-ins for the data layer under the main window's stores in unit tests:
// per-user synchronisation services whose answers the test sets, a guest
// database, the service clients and the token store. Every call is recorded
// in `calls` as "<user>:<method>" or "<api>.<method>", in order. Used through
// vi.mock; never imported by the program.
import { vi } from 'vitest'
import type { Category, Group, Phrase, User } from '../api/types'

export const calls: string[] = []

// A phrase as the lists hold it, in group g1 unless the fields say otherwise.
export const listedPhrase = (id: string, fields: Partial<Phrase> = {}): Phrase => ({
  id,
  text: `text of ${id}`,
  title: null,
  title_color: null,
  group_id: 'g1',
  hotkey: null,
  sort_order: 0,
  ...fields,
})

type Lists = { categories: Category[]; groups: Group[]; phrases: Phrase[] }

let counter = 0
export const nextId = (prefix: string) => `${prefix}-${++counter}`

// A phrase as the fake service answers a create or an update.
const answeredPhrase = (id: string, data: Partial<Phrase>): Phrase =>
  ({ id, sort_order: 0, title: null, title_color: null, hotkey: null, group_id: null, text: '', ...data }) as Phrase

export class FakeSync {
  lists: Lists = { categories: [], groups: [], phrases: [] }
  readonly userId: string | null
  constructor(userId: string | null) {
    this.userId = userId
  }
  private record(method: string) {
    calls.push(`${this.userId ?? 'guest'}:${method}`)
  }
  private act<T>(method: string, answer: () => T) {
    return vi.fn(async (..._args: unknown[]): Promise<T> => {
      this.record(method)
      return answer()
    })
  }
  // Why the local database could not be opened; null when it could.
  openFailure: unknown = null
  // Whether the engine emptied the local copy at start; the service's read
  // fails when `serviceDown` is set.
  copyLost = false
  serviceDown = false
  localCopyLost = this.act('localCopyLost', () => this.copyLost)
  syncFromServer = vi.fn(async () => {
    this.record('syncFromServer')
    if (this.serviceDown) throw new Error('Failed to fetch')
    this.copyLost = false
    return structuredClone(this.lists)
  })
  getCategories = this.act('getCategories', () => structuredClone(this.lists.categories))
  getGroups = this.act('getGroups', () => structuredClone(this.lists.groups))
  getPhrases = this.act('getPhrases', () => structuredClone(this.lists.phrases))
  searchPhrases = this.act('searchPhrases', () => [] as Phrase[])
  syncAll = this.act('syncAll', () => undefined)
  clearAllData = this.act('clearAllData', () => undefined)
  clearLocalData = this.act('clearLocalData', () => undefined)
  // What the store handed the local copy after a read of the service.
  kept: Partial<Lists>[] = []
  keepRead = vi.fn(async (lists: Partial<Lists>) => {
    this.record('keepRead')
    this.kept.push(structuredClone(lists))
  })
  phrases = {
    create: vi.fn(async (data: Partial<Phrase>) => {
      this.record('createPhrase')
      return answeredPhrase(nextId('p'), data)
    }),
    update: vi.fn(async (id: string, data: Partial<Phrase>) => {
      this.record('updatePhrase')
      return answeredPhrase(id, data)
    }),
    delete: this.act('deletePhrase', () => undefined),
    reorder: this.act('reorderPhrases', () => undefined),
  }
  movePhrase = vi.fn(async (id: string, groupId: string) => {
    this.record('movePhrase')
    return {
      id,
      group_id: groupId,
      sort_order: 0,
      text: 'moved',
      title: null,
      title_color: null,
      hotkey: null,
    } as Phrase
  })
  copyPhrase = vi.fn(async (_id: string, groupId: string) => {
    this.record('copyPhrase')
    return {
      id: nextId('copy'),
      group_id: groupId,
      sort_order: 99,
      text: 'copy',
      title: null,
      title_color: null,
      hotkey: null,
    } as Phrase
  })
  groups = {
    create: vi.fn(async (data: Partial<Group>) => {
      this.record('createGroup')
      return { id: nextId('g'), sort_order: 0, color: '#3b82f6', category_id: null, name: '', ...data } as Group
    }),
    update: vi.fn(async (id: string, data: Partial<Group>) => {
      this.record('updateGroup')
      return { id, sort_order: 0, color: '#3b82f6', category_id: null, name: '', ...data } as Group
    }),
    delete: this.act('deleteGroup', () => undefined),
    reorder: this.act('reorderGroups', () => undefined),
  }
  categories = {
    create: vi.fn(async (data: Partial<Category>) => {
      this.record('createCategory')
      return { id: nextId('c'), sort_order: 0, color: '#3b82f6', name: '', ...data } as Category
    }),
    update: vi.fn(async (id: string, data: Partial<Category>) => {
      this.record('updateCategory')
      return { id, sort_order: 0, color: '#3b82f6', name: '', ...data } as Category
    }),
    delete: this.act('deleteCategory', () => undefined),
    reorder: this.act('reorderCategories', () => undefined),
  }
}

export const services = new Map<string, FakeSync>()
// When set, getSyncService fails for this user id.
export const failing = { userId: null as string | null }

export function syncFor(userId: string | null): FakeSync {
  const key = userId ?? 'guest'
  if (!services.has(key)) services.set(key, new FakeSync(userId))
  return services.get(key)!
}

export const syncServiceModule = {
  getSyncService: vi.fn(async (userId: string | null = null) => {
    if (failing.userId && userId === failing.userId) throw new Error('cannot open the database')
    return syncFor(userId)
  }),
}

export const guestLists: Lists = { categories: [], groups: [], phrases: [] }

export const localDatabaseModule = {
  STORES: {
    CATEGORIES: 'categories',
    GROUPS: 'groups',
    PHRASES: 'phrases',
    SYNC_STATUS: 'sync_status',
    RECENT_GIFS: 'recent_gifs',
  },
  getLocalDatabase: vi.fn(async () => ({
    getAll: async (store: keyof Lists) => {
      calls.push(`guestdb:${store}`)
      return structuredClone(guestLists[store])
    },
  })),
}

const apiCall = (name: string, answer: () => unknown = () => ({})) =>
  vi.fn(async (..._args: unknown[]) => {
    calls.push(name)
    return answer()
  })

// The library the data endpoints answer with; a read fails while
// `serviceLists.down` is set.
export const serviceLists: Lists & { down: boolean } = { categories: [], groups: [], phrases: [], down: false }

const serviceRead = <T>(name: string, answer: () => T) =>
  apiCall(name, () => {
    if (serviceLists.down) throw new Error('Failed to fetch')
    return structuredClone(answer())
  })

export const dataApiModule = {
  shareApi: {
    createShareCode: apiCall('shareApi.createShareCode', () => ({ code: 'ABC', expire_at: '' })),
    getShareCode: apiCall('shareApi.getShareCode', () => ({ code: 'ABC', expire_at: '' })),
    verifyShareCode: apiCall('shareApi.verifyShareCode', () => ({ category_name: 'Team' })),
    joinByShareCode: apiCall('shareApi.joinByShareCode', () => ({ joined: true })),
  },
  categoryApi: {
    getAll: serviceRead('categoryApi.getAll', () => serviceLists.categories),
    getMembers: apiCall('categoryApi.getMembers', () => []),
    updateMemberRole: apiCall('categoryApi.updateMemberRole'),
    removeMember: apiCall('categoryApi.removeMember'),
  },
  groupApi: { getAll: serviceRead('groupApi.getAll', () => serviceLists.groups) },
  phraseApi: {
    getByGroup: vi.fn(async (groupId: string) => {
      calls.push(`phraseApi.getByGroup ${groupId}`)
      if (serviceLists.down) throw new Error('Failed to fetch')
      return structuredClone(serviceLists.phrases.filter((p) => p.group_id === groupId))
    }),
  },
  userApi: {
    updateProfile: apiCall('userApi.updateProfile', () => ({ display_name: 'New name' })),
  },
}

export const guideModule = {
  createGuidePhrases: apiCall('createGuidePhrases'),
  clearGuidePhrases: apiCall('clearGuidePhrases'),
}

// `storeNeverAnswers`: a credential store that takes the read and never answers.
export const tokensState = { refresh: null as string | null, storeNeverAnswers: false }
export const tokensModule = {
  hasRefreshToken: vi.fn(async () => {
    calls.push('tokens.hasRefreshToken')
    if (tokensState.storeNeverAnswers) await new Promise(() => {})
    return tokensState.refresh !== null
  }),
  removeTokens: apiCall('tokens.removeTokens', () => {
    tokensState.refresh = null
  }),
}

export const refreshModule = { refreshToken: apiCall('refreshToken') }

// The signed-in user kept beside local storage (db/keptUser).
export const keptUserState = { record: null as User | null }
export const keptUserModule = {
  keepSignedInUser: vi.fn(async () => {}),
  readKeptUser: vi.fn(async () => keptUserState.record),
}

export function resetFakes(): void {
  calls.length = 0
  services.clear()
  failing.userId = null
  guestLists.categories = []
  guestLists.groups = []
  guestLists.phrases = []
  Object.assign(serviceLists, { categories: [], groups: [], phrases: [], down: false })
  tokensState.refresh = null
  tokensState.storeNeverAnswers = false
  keptUserState.record = null
}

// The labels of the errors logged through a console.error spy, in order.
export const loggedLabels = (errors: { mock: { calls: unknown[][] } }) => errors.mock.calls.map((call) => call[0])

// The common start of a store or shell test: fresh fakes, empty storage, a
// fake host that answers the start-up's browser question, a fresh pinia and
// a quiet console. Returns the host and the console.error spy.
export async function setUpStoreTest() {
  const { installFakeHost, ok } = await import('./fakeHost.testkit')
  const { createPinia, setActivePinia } = await import('pinia')
  const { GlobalShortcutService, globalShortcutService } = await import('../hotkeys/globalShortcutService')
  resetFakes()
  localStorage.clear()
  Object.assign(globalShortcutService, new GlobalShortcutService())
  const host = installFakeHost()
  host.commands.set('get_attach_to_browser', ok(false))
  setActivePinia(createPinia())
  const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
  return { host, errors }
}
