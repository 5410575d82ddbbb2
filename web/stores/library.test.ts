import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import './storeModules.testkit'

import { isProxy, toRaw } from 'vue'
import { ErrorMessages } from '../api/errorMessages'
import { globalShortcutService } from '../hotkeys/globalShortcutService'
import type { FakeHost } from './fakeHost.testkit'
import { GUIDE_FIRST_ROWS } from '../db/guideFirstRows'
import { GUIDE_USER_ID } from '../db/guideOrder'
import { LOGIN_REQUIRED } from '../library/guestRefusal'
import { useAppStore } from './app'
import { PHRASE_NOT_FOUND, useLibraryStore } from './library'
import { usePhraseHotkeysStore } from './phraseHotkeys'
import { useSessionStore } from './session'
import {
  calls,
  guestLists,
  serviceLists,
  setUpStoreTest,
  syncFor,
  listedPhrase as phrase,
  loggedLabels,
} from './storeFakes.testkit'

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>

beforeEach(async () => {
  ;({ host, errors } = await setUpStoreTest())
})

afterEach(() => {
  vi.restoreAllMocks()
})

function signedIn(id = 'u1') {
  Object.assign(useSessionStore(), { user: { id, email: `${id}@example.test` }, isLoggedIn: true })
  return useLibraryStore()
}

const loggedTexts = () => loggedLabels(errors)
const registerHotkeys = (store: ReturnType<typeof useLibraryStore>) =>
  usePhraseHotkeysStore().registerAllPhraseShortcuts(store.phrases)

describe('guest refusal', () => {
  const actions: [string, (s: ReturnType<typeof useLibraryStore>) => Promise<unknown>, string][] = [
    ['addPhrase', (s) => s.addPhrase({ text: 'x', group_id: null }), 'Failed to add phrase:'],
    ['updatePhrase', (s) => s.updatePhrase('p1', { text: 'y' }), 'Failed to update phrase:'],
    ['deletePhrase', (s) => s.deletePhrase('p1'), 'Failed to delete phrase:'],
    ['movePhraseToGroup', (s) => s.movePhraseToGroup('p1', 'g2'), 'Failed to move phrase to group:'],
    ['copyPhraseToGroup', (s) => s.copyPhraseToGroup('p1', 'g2'), 'Failed to copy phrase to group:'],
    ['reorderPhrases', (s) => s.reorderPhrases([{ id: 'p1', sort_order: 3 }]), 'Failed to reorder phrases:'],
    ['pinPhraseToTop', (s) => s.pinPhraseToTop('p1'), 'Failed to pin phrase to top:'],
    ['addGroup', (s) => s.addGroup({ name: 'G' }), 'Failed to add group:'],
    ['updateGroup', (s) => s.updateGroup('g1', { name: 'G' }), 'Failed to update group:'],
    ['deleteGroup', (s) => s.deleteGroup('g1'), 'Failed to delete group:'],
    ['reorderGroups', (s) => s.reorderGroups([{ id: 'g1', sort_order: 1 }]), 'Failed to reorder groups:'],
    ['addCategory', (s) => s.addCategory({ name: 'C' }), 'Failed to add category:'],
    ['updateCategory', (s) => s.updateCategory('c1', { name: 'C' }), 'Failed to update category:'],
    ['deleteCategory', (s) => s.deleteCategory('c1'), 'Failed to delete category:'],
    ['reorderCategories', (s) => s.reorderCategories([{ id: 'c1', sort_order: 1 }]), 'Failed to reorder categories:'],
  ]

  it.each(actions)('%s is refused for a guest: no request, lists unchanged', async (_name, act, logText) => {
    const store = useLibraryStore()
    store.phrases = [phrase('p1')]
    store.groups = [{ id: 'g1', name: 'G', color: '', category_id: 'c1', sort_order: 0 }]
    store.categories = [{ id: 'c1', name: 'C', color: '', sort_order: 0 }]
    const before = JSON.stringify([store.categories, store.groups, store.phrases])
    await expect(act(store)).rejects.toThrow(LOGIN_REQUIRED)
    expect(calls).toEqual([])
    expect(host.sent()).toEqual([])
    expect(JSON.stringify([store.categories, store.groups, store.phrases])).toBe(before)
    expect(loggedTexts()).toEqual([logText])
  })

  it('searches nothing for a guest', async () => {
    const store = useLibraryStore()
    await expect(store.searchPhrases('guide')).resolves.toEqual([])
    expect(calls).toEqual([])
  })
})

describe('list order', () => {
  it('sorts a guest list by sort_order and keeps a signed-in list as the service gives it', async () => {
    guestLists.phrases = [phrase('b', { sort_order: 2 }), phrase('a', { sort_order: 1 })]
    const guest = useLibraryStore()
    await guest.loadPhrases()
    expect(guest.phrases.map((p) => p.id)).toEqual(['a', 'b'])

    const store = signedIn()
    syncFor('u1').lists.phrases = [phrase('y', { sort_order: 5 }), phrase('x', { sort_order: 1 })]
    await store.loadPhrases(false)
    expect(store.phrases.map((p) => p.id)).toEqual(['y', 'x'])
    expect(syncFor('u1').getPhrases).toHaveBeenCalledWith(false)
  })

  it('appends and sorts an addition, replaces in place without sorting, sorts after a reorder', async () => {
    const store = signedIn()
    store.groups = [
      { id: 'g1', name: 'one', color: '', category_id: null, sort_order: 5 },
      { id: 'g2', name: 'two', color: '', category_id: null, sort_order: 1 },
    ]
    await store.addGroup({ name: 'new' }) // sort_order 0 from the fake service
    expect(store.groups.map((g) => g.name)).toEqual(['new', 'two', 'one'])

    await store.updateGroup('g1', { name: 'renamed' }) // the answer carries sort_order 0
    expect(store.groups.map((g) => g.name)).toEqual(['new', 'two', 'renamed'])

    await store.reorderGroups([{ id: 'g1', sort_order: -1 }])
    expect(store.groups.map((g) => g.name)).toEqual(['renamed', 'new', 'two'])
  })

  it.each([
    ['a failed read', new Error('disk'), false],
    ['a sign-in the service refused', new Error(ErrorMessages.authExpired()), true],
  ])('keeps the lists it had after %s, and says when the sign-in expired', async (_name, error, expired) => {
    const store = signedIn()
    syncFor('u1').lists.phrases = [phrase('old')]
    syncFor('u1').lists.groups = [{ id: 'g1', name: 'G', color: '', category_id: null, sort_order: 0 }]
    await store.loadAll()
    syncFor('u1').getPhrases.mockRejectedValueOnce(error)
    await store.loadPhrases()
    expect(store.phrases.map((p) => p.id)).toEqual(['old'])
    syncFor('u1').getGroups.mockRejectedValueOnce(error)
    syncFor('u1').getPhrases.mockRejectedValueOnce(error)
    await store.loadAll()
    expect(store.groups.map((g) => g.id)).toEqual(['g1'])
    expect(store.phrases.map((p) => p.id)).toEqual(['old'])
    expect(loggedTexts()).toEqual(['Failed to load phrases:', 'Failed to load groups:', 'Failed to load phrases:'])
    expect(useSessionStore().signInExpired).toBe(expired)

    // Another user's read that fails shows none of these lists.
    Object.assign(useSessionStore(), { user: { id: 'u2' } })
    syncFor('u2').getPhrases.mockRejectedValueOnce(error)
    await store.loadPhrases()
    expect(store.phrases).toEqual([])
  })

  it('removes a category with its groups and their phrases', async () => {
    const store = signedIn()
    store.categories = [
      { id: 'c1', name: 'A', color: '', sort_order: 0 },
      { id: 'c2', name: 'B', color: '', sort_order: 1 },
    ]
    store.groups = [
      { id: 'g1', name: '', color: '', category_id: 'c1', sort_order: 0 },
      { id: 'g2', name: '', color: '', category_id: 'c2', sort_order: 0 },
    ]
    store.phrases = [
      phrase('p1', { group_id: 'g1' }),
      phrase('p2', { group_id: 'g2' }),
      phrase('p3', { group_id: null }),
    ]
    await store.deleteCategory('c1')
    expect(store.categories.map((c) => c.id)).toEqual(['c2'])
    expect(store.groups.map((g) => g.id)).toEqual(['g2'])
    expect(store.phrases.map((p) => p.id)).toEqual(['p2', 'p3'])
  })
})

// Lists are rebuilt from their stored records, not from reactive reads:
// a list of proxies would make every later pass over it (an import's order
// check per added phrase) a hundred times slower.
describe('rebuilt lists hold plain records', () => {
  const cases: [string, (s: ReturnType<typeof useLibraryStore>) => Promise<unknown>][] = [
    ['reorderPhrases', (s) => s.reorderPhrases([{ id: 'p2', sort_order: 0 }])],
    ['pinPhraseToTop', (s) => s.pinPhraseToTop('p2')],
    ['addPhrase', (s) => s.addPhrase({ text: 'n', group_id: 'g1' })],
    ['deletePhrase', (s) => s.deletePhrase('p1')],
    ['deleteGroup', (s) => s.deleteGroup('g9')],
    ['deleteCategory', (s) => s.deleteCategory('c9')],
  ]
  it.each(cases)('after %s', async (_name, act) => {
    const store = signedIn()
    store.phrases = [phrase('p1', { sort_order: 1 }), phrase('p2', { sort_order: 2 }), phrase('p3', { sort_order: 3 })]
    await act(store)
    expect(store.phrases.length).toBeGreaterThan(1)
    expect((toRaw(store.phrases) as unknown[]).filter((record) => isProxy(record))).toEqual([])
  })
})

describe('pinPhraseToTop', () => {
  it('gives the pinned phrase 0 and the rest of its group their position plus one', async () => {
    const store = signedIn()
    store.phrases = [
      phrase('a', { sort_order: 0 }),
      phrase('x', { group_id: 'other', sort_order: 0 }),
      phrase('b', { sort_order: 1 }),
      phrase('c', { sort_order: 2 }),
      phrase('d', { sort_order: 3 }),
    ]
    await store.pinPhraseToTop('c')
    expect(syncFor('u1').phrases.reorder).toHaveBeenCalledWith([
      { id: 'c', sort_order: 0 },
      { id: 'a', sort_order: 1 },
      { id: 'b', sort_order: 2 },
      { id: 'd', sort_order: 4 },
    ])
    expect(store.phrases.filter((p) => p.group_id === 'g1').map((p) => p.id)).toEqual(['c', 'a', 'b', 'd'])
  })

  it('fails for an id that is not in the list, without a request', async () => {
    const store = signedIn()
    store.phrases = [phrase('a')]
    await expect(store.pinPhraseToTop('missing')).rejects.toThrow(PHRASE_NOT_FOUND)
    expect(syncFor('u1').phrases.reorder).not.toHaveBeenCalled()
  })
})

describe('phrase hotkeys follow the list', () => {
  const cases: [string, (s: ReturnType<typeof useLibraryStore>) => Promise<unknown>, boolean][] = [
    ['addPhrase', (s) => s.addPhrase({ text: 'n', group_id: 'g1', hotkey: 'Ctrl+3' }), true],
    ['updatePhrase', (s) => s.updatePhrase('p2', { text: 'edited', hotkey: 'Ctrl+2' }), true],
    ['deletePhrase', (s) => s.deletePhrase('p2'), true],
    ['copyPhraseToGroup', (s) => s.copyPhraseToGroup('p1', 'g2'), true],
    ['deleteGroup', (s) => s.deleteGroup('g9'), true],
    ['deleteCategory', (s) => s.deleteCategory('c9'), true],
    ['clearAllData', (s) => s.clearAllData(), true],
    ['movePhraseToGroup', (s) => s.movePhraseToGroup('p1', 'g2'), false],
    ['reorderPhrases', (s) => s.reorderPhrases([{ id: 'p1', sort_order: 9 }]), false],
    ['pinPhraseToTop', (s) => s.pinPhraseToTop('p2'), false],
    ['addGroup', (s) => s.addGroup({ name: 'G' }), false],
    ['loadPhrases', (s) => s.loadPhrases(), false],
    ['syncData', (s) => s.syncData(true), false],
  ]

  it.each(cases)('%s re-registers them: %s', async (_name, act, reRegisters) => {
    const store = signedIn()
    const listed = [phrase('p1', { hotkey: ' Ctrl+1 ' }), phrase('p2', { hotkey: 'Ctrl+2' })]
    store.phrases = structuredClone(listed)
    syncFor('u1').lists.phrases = structuredClone(listed)
    await registerHotkeys(store)
    host.clear()
    await act(store)
    // A re-registration releases what was bound; no other action touches the hotkeys.
    if (reRegisters) expect(host.sent('plugin:global-shortcut|unregister').length).toBeGreaterThan(0)
    else expect(host.sent('plugin:global-shortcut')).toEqual([])
  })

  it('binds the edited text after updatePhrase', async () => {
    const store = signedIn()
    store.phrases = [phrase('p1', { hotkey: 'Ctrl+1', text: 'before' })]
    await registerHotkeys(store)
    await store.updatePhrase('p1', { text: 'after', hotkey: 'Ctrl+1' })
    expect(globalShortcutService.phraseShortcuts.get('Ctrl+1')).toEqual({ phraseText: 'after', phraseId: 'p1' })
  })

  it('leaves no phrase hotkey after clearAllData', async () => {
    const store = signedIn()
    store.phrases = [phrase('p1', { hotkey: 'Ctrl+1' })]
    await registerHotkeys(store)
    await store.clearAllData()
    expect([...host.shortcuts.keys()]).toEqual([])
    expect(store.phrases).toEqual([])
  })
})

describe('reading the service', () => {
  type Store = ReturnType<typeof useLibraryStore>
  // The periodic sync logs its own failure; the import's reads leave the one
  // line to the import, which handles it.
  it.each([
    ['syncData', (s: Store) => s.syncData(true), ['同步失败:']],
    ['readCategoriesAndGroups', (s: Store) => s.readCategoriesAndGroups(), []],
    ['readPhrasesOfGroups', (s: Store) => s.readPhrasesOfGroups(['g1']), []],
  ])('%s passes a failed read on and logs %j', async (_name, act, logged) => {
    const store = signedIn()
    syncFor('u1').syncAll.mockRejectedValueOnce(new Error('Failed to fetch'))
    serviceLists.down = true
    await expect(act(store)).rejects.toThrow('Failed to fetch')
    expect(loggedTexts()).toEqual(logged)
  })

  const category = (id: string, name: string) => ({ id, name, color: '', sort_order: 1 })
  const group = (id: string, name: string) => ({ id, name, color: '', category_id: null, sort_order: 1 })

  it("an import's read of the categories and groups takes the service's lists; the local copy gets what it lacks or holds otherwise", async () => {
    const store = signedIn()
    store.categories = [category('c1', 'Kept'), category('c-gone', 'Gone')]
    store.groups = [group('g1', 'Old name')]
    serviceLists.categories = [category('c1', 'Kept'), category('c2', 'New')]
    serviceLists.groups = [group('g1', 'New name')]
    await store.readCategoriesAndGroups()
    expect(store.categories.map((c) => c.id)).toEqual(['c1', 'c2'])
    expect(store.groups.map((g) => g.name)).toEqual(['New name'])
    expect(syncFor('u1').kept).toEqual([{ categories: [category('c2', 'New')], groups: [group('g1', 'New name')] }])
    expect(calls).not.toContain('u1:syncAll')
  })

  it("an import's read of some groups' phrases replaces only theirs, and hands the local copy only the changed ones", async () => {
    const store = signedIn()
    const same = phrase('p-same', { group_id: 'g1', text: 'same', sort_order: 1 })
    store.phrases = [
      same,
      phrase('p-changed', { group_id: 'g1', text: 'before', sort_order: 2 }),
      phrase('p-gone', { group_id: 'g1', sort_order: 3 }),
      phrase('p-other', { group_id: 'g2', sort_order: 1 }),
    ]
    const changed = phrase('p-changed', { group_id: 'g1', text: 'after', sort_order: 2 })
    const added = phrase('p-new', { group_id: 'g1', sort_order: 4 })
    serviceLists.phrases = [same, changed, added, phrase('p-elsewhere', { group_id: 'g3' })]
    await store.readPhrasesOfGroups(['g1'])
    expect(store.phrases.map((p) => p.id).sort()).toEqual(['p-changed', 'p-new', 'p-other', 'p-same'])
    expect(store.phrases.find((p) => p.id === 'p-changed')?.text).toBe('after')
    expect(syncFor('u1').kept).toEqual([{ phrases: [changed, added] }])
    expect(calls.filter((c) => c.startsWith('phraseApi'))).toEqual(['phraseApi.getByGroup g1'])
  })
})

describe('the guide of a guest', () => {
  it('puts the group of the interface language first when the language changes', async () => {
    const guide = (id: string, locale: 'en' | 'ja') => ({
      group: { id, name: id, color: '', category_id: null, sort_order: 1, user_id: GUIDE_USER_ID },
      phrase: phrase(`${id}-first`, { group_id: id, text: GUIDE_FIRST_ROWS[locale], user_id: GUIDE_USER_ID }),
    })
    const [en, ja] = [guide('guide-en', 'en'), guide('guide-ja', 'ja')]
    guestLists.groups = [en.group, ja.group]
    guestLists.phrases = [en.phrase, ja.phrase]
    const store = useLibraryStore()
    await store.loadAll()
    expect(store.groups.map((g) => g.id)).toEqual(['guide-en', 'guide-ja'])
    useAppStore().setLocale('ja')
    expect(store.groups.map((g) => g.id)).toEqual(['guide-ja', 'guide-en'])
  })
})
