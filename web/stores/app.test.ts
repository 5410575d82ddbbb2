import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../db/syncService', async () => (await import('./storeFakes.testkit')).syncServiceModule)
vi.mock('../db/localDatabase', async () => (await import('./storeFakes.testkit')).localDatabaseModule)
vi.mock('../api/dataApi', async () => (await import('./storeFakes.testkit')).dataApiModule)
vi.mock('../db/guidePhrases', async () => (await import('./storeFakes.testkit')).guideModule)
vi.mock('../api/tokens', async () => (await import('./storeFakes.testkit')).tokensModule)
vi.mock('../account/refreshToken', async () => (await import('./storeFakes.testkit')).refreshModule)
vi.mock('../account/authApi', () => ({ AuthApi: { getCurrentUser: vi.fn() } }))

import { isProxy, nextTick, toRaw, watch } from 'vue'
import { AuthApi } from '../account/authApi'
import type { Phrase } from '../api/types'
import { useAppStore } from './app'
import { globalShortcutService } from './globalShortcutService'
import { ok, refuse, type FakeHost } from './fakeHost.testkit'
import { LOGIN_REQUIRED, PHRASE_NOT_FOUND } from './library'
import {
  calls,
  failing,
  guestLists,
  guideModule,
  refreshModule,
  setUpStoreTest,
  syncFor,
  tokensState,
} from './storeFakes.testkit'

const phrase = (id: string, fields: Partial<Phrase> = {}): Phrase => ({
  id,
  text: `text of ${id}`,
  title: null,
  title_color: null,
  group_id: 'g1',
  hotkey: null,
  sort_order: 0,
  ...fields,
})

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>

beforeEach(async () => {
  ;({ host, errors } = await setUpStoreTest())
})

afterEach(() => {
  useAppStore().stopTimers()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

function signedIn(id = 'u1') {
  const store = useAppStore()
  store.user = { id, email: `${id}@example.test` }
  store.isLoggedIn = true
  return store
}

const loggedTexts = () => errors.mock.calls.map((c: unknown[]) => c[0])

describe('guest refusal', () => {
  const actions: [string, (s: ReturnType<typeof useAppStore>) => Promise<unknown>, string][] = [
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
    ['createShareCode', (s) => s.createShareCode('c1'), 'Failed to create share code:'],
    ['getShareCode', (s) => s.getShareCode('c1'), 'Failed to get share code:'],
    ['joinByShareCode', (s) => s.joinByShareCode('CODE'), 'Failed to join by share code:'],
    ['getCategoryMembers', (s) => s.getCategoryMembers('c1'), 'Failed to get category members:'],
    ['updateMemberRole', (s) => s.updateMemberRole('c1', 'u2', 'editor'), 'Failed to update member role:'],
    ['removeMember', (s) => s.removeMember('c1', 'u2'), 'Failed to remove member:'],
    ['updateUserProfile', (s) => s.updateUserProfile({ display_name: 'N' }), 'Failed to update user profile:'],
  ]

  it.each(actions)('%s is refused for a guest: no request, lists unchanged', async (_name, act, logText) => {
    const store = useAppStore()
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

  it('lets a guest verify a share code and searches nothing for a guest', async () => {
    const store = useAppStore()
    await expect(store.verifyShareCode('CODE')).resolves.toEqual({ category_name: 'Team' })
    await expect(store.searchPhrases('guide')).resolves.toEqual([])
    expect(calls).toEqual(['shareApi.verifyShareCode'])
  })
})

describe('list order', () => {
  it('sorts a guest list by sort_order and keeps a signed-in list as the service gives it', async () => {
    guestLists.phrases = [phrase('b', { sort_order: 2 }), phrase('a', { sort_order: 1 })]
    const guest = useAppStore()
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

  it('leaves a list empty after a failed load, whatever it held', async () => {
    const store = signedIn()
    store.phrases = [phrase('old')]
    syncFor('u1').getPhrases.mockRejectedValueOnce(new Error('disk'))
    await store.loadPhrases()
    expect(store.phrases).toEqual([])
    expect(loggedTexts()).toEqual(['Failed to load phrases:'])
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
  const cases: [string, (s: ReturnType<typeof useAppStore>) => Promise<unknown>][] = [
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
    expect(syncFor('u1').reorderPhrases).toHaveBeenCalledWith([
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
    expect(syncFor('u1').reorderPhrases).not.toHaveBeenCalled()
  })
})

describe('phrase hotkeys follow the list', () => {
  const cases: [string, (s: ReturnType<typeof useAppStore>) => Promise<unknown>, boolean][] = [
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
    await store.registerAllPhraseShortcuts()
    host.clear()
    await act(store)
    // A re-registration releases what was bound; no other action touches the hotkeys.
    if (reRegisters) expect(host.sent('plugin:global-shortcut|unregister').length).toBeGreaterThan(0)
    else expect(host.sent('plugin:global-shortcut')).toEqual([])
  })

  it('binds the edited text after updatePhrase', async () => {
    const store = signedIn()
    store.phrases = [phrase('p1', { hotkey: 'Ctrl+1', text: 'before' })]
    await store.registerAllPhraseShortcuts()
    await store.updatePhrase('p1', { text: 'after', hotkey: 'Ctrl+1' })
    expect(globalShortcutService.phraseShortcuts.get('Ctrl+1')).toEqual({ phraseText: 'after', phraseId: 'p1' })
  })

  it('logs a refused hotkey and registers the others; the first phrase keeps a shared one', async () => {
    const store = signedIn()
    host.refused.add('Ctrl+1')
    store.phrases = [
      phrase('p1', { hotkey: 'Ctrl+1' }),
      phrase('p2', { hotkey: 'Ctrl+2' }),
      phrase('p3', { hotkey: 'Ctrl+2' }),
      phrase('p4', { hotkey: '   ' }),
    ]
    await store.registerAllPhraseShortcuts()
    expect([...host.shortcuts.keys()]).toEqual(['Ctrl+2'])
    expect(globalShortcutService.phraseShortcuts.get('Ctrl+2')?.phraseId).toBe('p2')
    expect(loggedTexts()).toEqual(['Failed to register phrase shortcut Ctrl+1:'])
  })

  it('leaves no phrase hotkey after clearAllData', async () => {
    const store = signedIn()
    store.phrases = [phrase('p1', { hotkey: 'Ctrl+1' })]
    await store.registerAllPhraseShortcuts()
    await store.clearAllData()
    expect([...host.shortcuts.keys()]).toEqual([])
    expect(store.phrases).toEqual([])
  })

  it('runs one registration at a time: the last list wins, nothing stays bound twice', async () => {
    const store = signedIn()
    store.phrases = [phrase('p1', { hotkey: 'Ctrl+1' })]
    const first = store.registerAllPhraseShortcuts()
    store.phrases = [phrase('p1', { hotkey: 'Ctrl+9' })]
    const second = store.registerAllPhraseShortcuts()
    await Promise.all([first, second])
    expect([...host.shortcuts.keys()]).toEqual(['Ctrl+9'])
    expect([...globalShortcutService.phraseShortcuts.keys()]).toEqual(['Ctrl+9'])
  })
})

describe('init', () => {
  it('runs its steps in order for a guest and checks for updates 3 s later', async () => {
    vi.useFakeTimers()
    localStorage.setItem('locale', 'ja')
    host.commands.set('plugin:updater|check', ok(null))
    const store = useAppStore()
    await store.init()
    expect(calls).toEqual([
      'tokens.hasRefreshToken',
      'createGuidePhrases',
      'guestdb:categories',
      'guestdb:groups',
      'guestdb:phrases',
    ])
    expect(guideModule.createGuidePhrases).toHaveBeenCalledWith('ja')
    expect(host.sent()).toEqual(['get_attach_to_browser', 'plugin:window|is_always_on_top', 'plugin:event|listen'])
    expect(store.startupLoaded).toBe(true)
    await vi.advanceTimersByTimeAsync(2000)
    expect(host.sent().at(-1)).toBe('get_active_im_window')
    await vi.advanceTimersByTimeAsync(1000)
    expect(host.sent()).toContain('plugin:updater|check')
  })

  it("shows a guest's groups together with their phrases, never the groups alone", async () => {
    guestLists.groups = [{ id: 'g1', name: 'Group', sort_order: 1 } as (typeof guestLists.groups)[number]]
    guestLists.phrases = [phrase('p1')]
    const store = useAppStore()
    // As the page draws them: once per batch of changes.
    const seen: string[] = []
    const stop = watch(
      () => [store.groups.length, store.phrases.length],
      ([groups, phrases]) => seen.push(`${groups} groups, ${phrases} phrases`),
    )
    await store.init()
    await nextTick()
    stop()
    expect(seen).toEqual(['1 groups, 1 phrases'])
  })

  it('leaves no update check behind once its timers are stopped', async () => {
    vi.useFakeTimers()
    host.commands.set('plugin:updater|check', ok(null))
    const store = useAppStore()
    await store.init()
    store.stopTimers()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(host.sent()).not.toContain('plugin:updater|check')
  })

  it('refreshes the token of a signed-in user with a stored refresh token, and stays signed in when it fails', async () => {
    localStorage.setItem('user', JSON.stringify({ id: 'u1' }))
    tokensState.refresh = 'r'
    refreshModule.refreshToken.mockRejectedValueOnce(new Error('Failed to refresh token'))
    const store = useAppStore()
    await store.init()
    expect(calls[0]).toBe('tokens.hasRefreshToken')
    expect(refreshModule.refreshToken).toHaveBeenCalledTimes(1)
    expect(calls).not.toContain('createGuidePhrases')
    expect(store.isLoggedIn).toBe(true)
    expect(calls).toContain('u1:getCategories')
  })

  it('tells a signed-in user once that the library is kept on the service only, and loads it from there', async () => {
    localStorage.setItem('user', JSON.stringify({ id: 'u1' }))
    syncFor('u1').openFailure = new DOMException('Internal error opening backing store', 'UnknownError')
    syncFor('u1').lists.categories = [{ id: 'c1', name: 'From the service', color: '', sort_order: 1 }]
    const store = useAppStore()
    await store.init()
    expect(store.isLoggedIn).toBe(true)
    expect(store.categories.map((c) => c.name)).toEqual(['From the service'])
    expect(store.storageNotice).toMatchObject({ kind: 'startupUnwritable', failure: { cause: 'other' } })
    const first = store.storageNotice
    await store.init()
    expect(store.storageNotice).toBe(first)
  })

  // The local storage of a folder that cannot be written starts empty; the
  // credential store still holds the sign-in.
  describe('without a stored user', () => {
    const unwritable = { free_bytes: 10_000_000, writable: false }
    const full = { free_bytes: 0, writable: true }
    const roomy = { free_bytes: 10_000_000, writable: true }
    it.each<[string, string | null, typeof roomy | null, boolean]>([
      ['a read-only storage folder and a stored refresh token: signed in again', 'r', unwritable, true],
      ['a full disk and a stored refresh token: signed in again', 'r', full, true],
      ['a writable storage folder: a guest, whatever the credential store holds', 'r', roomy, false],
      ['no refresh token: a guest', null, unwritable, false],
      ['a host that cannot look at the folder: a guest', 'r', null, false],
    ])('%s', async (_, refresh, folder, restored) => {
      tokensState.refresh = refresh
      refreshModule.refreshToken.mockClear()
      if (folder) host.commands.set('get_storage_folder_state', ok(folder))
      vi.mocked(AuthApi.getCurrentUser).mockResolvedValue({ id: 'u7', email: 'u7@example.test', display_name: 'Seven' })
      syncFor('u7').openFailure = new DOMException('Failed to open IndexedDB', 'UnknownError')
      syncFor('u7').lists.categories = [{ id: 'c1', name: 'From the service', color: '', sort_order: 1 }]
      vi.spyOn(console, 'warn').mockImplementation(() => {})
      const store = useAppStore()
      await store.init()
      expect(store.isLoggedIn).toBe(restored)
      expect(store.user?.id ?? null).toBe(restored ? 'u7' : null)
      if (!restored) return expect(calls).toContain('createGuidePhrases')
      expect(refreshModule.refreshToken).toHaveBeenCalledTimes(1)
      expect(calls).not.toContain('createGuidePhrases')
      expect(store.categories.map((c) => c.name)).toEqual(['From the service'])
      expect(store.storageNotice).toMatchObject({
        kind: 'startupUnwritable',
        failure: { cause: folder === full ? 'diskFull' : 'folderUnwritable' },
      })
    })

    it('a service that cannot give the user back leaves a guest, and says why in the log', async () => {
      tokensState.refresh = 'r'
      host.commands.set('get_storage_folder_state', ok(unwritable))
      vi.mocked(AuthApi.getCurrentUser).mockRejectedValue(new Error('Failed to get user info'))
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
      const store = useAppStore()
      await store.init()
      expect(store.isLoggedIn).toBe(false)
      expect(warn).toHaveBeenCalledWith(
        'Failed to restore the sign-in from the service:',
        new Error('Failed to get user info'),
      )
    })
  })

  it('goes through every step when each one fails', async () => {
    vi.useFakeTimers()
    guideModule.createGuidePhrases.mockRejectedValueOnce(new Error('db'))
    host.commands.set('get_attach_to_browser', refuse('Browser attach settings not initialized'))
    host.commands.set('plugin:window|is_always_on_top', refuse('no window'))
    host.commands.set('get_active_im_window', refuse('No IM window found'))
    const { localDatabaseModule } = await import('./storeFakes.testkit')
    localDatabaseModule.getLocalDatabase.mockRejectedValue(new Error('IndexedDB blocked'))
    localStorage.setItem('translate_settings', '{broken')
    const store = useAppStore()
    store.phrases = [phrase('p1', { hotkey: 'Ctrl+1' })]
    await store.init()
    expect(store.phrases).toEqual([])
    expect(store.startupLoaded).toBe(true)
    expect(loggedTexts()).toEqual([
      'Failed to load translate settings:',
      'Failed to initialize attach to browser status:',
      'Failed to initialize always on top status:',
      'Failed to load categories:',
      'Failed to load groups:',
      'Failed to load phrases:',
    ])
    await vi.advanceTimersByTimeAsync(2000)
    expect(host.sent()).toContain('get_active_im_window')
    localDatabaseModule.getLocalDatabase.mockReset()
  })

  it.each([
    ['true', true],
    ['TRUE', false],
    ['1', false],
    ['false', false],
  ])('reads a stored switch %s as %s', async (stored, expected) => {
    for (const key of ['autoAttachEnabled', 'aiReplyEnabled', 'alwaysOnTop', 'attachToBrowser'])
      localStorage.setItem(key, stored)
    const store = useAppStore()
    await store.init()
    expect([store.autoAttachEnabled, store.aiReplyEnabled, store.alwaysOnTop, store.attachToBrowser]).toEqual([
      expected,
      expected,
      expected,
      expected,
    ])
    const told = host.ipc.requests.filter(
      (r) => r.name === 'set_attach_to_browser' || r.name === 'plugin:window|set_always_on_top',
    )
    expect(told.map((r) => r.args)).toEqual([{ include_browsers: expected }, { value: expected }])
  })

  it('takes the host values of the browser and always-on-top switches when none is stored, and stores them', async () => {
    host.commands.set('get_attach_to_browser', ok(true))
    host.window.alwaysOnTop = true
    const store = useAppStore()
    await store.init()
    expect([store.attachToBrowser, store.alwaysOnTop]).toEqual([true, true])
    expect([localStorage.getItem('attachToBrowser'), localStorage.getItem('alwaysOnTop')]).toEqual(['true', 'true'])
  })

  it('keeps sendAfterTranslate when the stored settings name only the language', async () => {
    localStorage.setItem('translate_settings', JSON.stringify({ targetLanguage: 'ja' }))
    const store = useAppStore()
    await store.init()
    expect(store.translateSettings).toEqual({ targetLanguage: 'ja', sendAfterTranslate: true })
  })
})

describe('loadUser', () => {
  it.each([
    ['{"id":"u1","email":"a@b"}', true],
    ['{broken', false],
    ['{"email":"no-id@example.test"}', false],
    ['{"id":""}', false],
    ['{"id":42}', false],
    ['null', false],
  ])('stored user %s signs in: %s', (stored, signsIn) => {
    localStorage.setItem('user', stored)
    const store = useAppStore()
    store.loadUser()
    expect(store.isLoggedIn).toBe(signsIn)
    expect(localStorage.getItem('user')).toBe(signsIn ? stored : null)
    expect(loggedTexts()).toEqual(signsIn ? [] : ['Failed to load user data:'])
  })
})

describe('setUser', () => {
  it('releases the old hotkeys first, then clears the guide, syncs, loads and registers the new user', async () => {
    const store = useAppStore()
    store.phrases = [phrase('guide', { hotkey: 'Ctrl+1' })]
    await store.registerAllPhraseShortcuts()
    syncFor('u2').lists.phrases = [phrase('mine', { hotkey: 'Ctrl+2' })]
    host.clear()
    await store.setUser({ id: 'u2', email: 'u2@example.test' })
    expect(host.sent('plugin:global-shortcut|unregister')).toHaveLength(1)
    expect(calls).toEqual([
      'clearGuidePhrases',
      'u2:syncAll',
      'u2:getCategories',
      'u2:getGroups',
      'u2:getPhrases',
      'u2:getCategories',
      'u2:getGroups',
      'u2:getPhrases',
    ])
    expect(syncFor('u2').syncAll).toHaveBeenCalledWith(true)
    expect([...host.shortcuts.keys()]).toEqual(['Ctrl+2'])
    expect(JSON.parse(localStorage.getItem('user')!)).toEqual({ id: 'u2', email: 'u2@example.test' })
  })

  it('still signs in when the user database cannot be opened, and registers what it could load', async () => {
    const store = useAppStore()
    store.phrases = [phrase('old', { hotkey: 'Ctrl+1' })]
    await store.registerAllPhraseShortcuts()
    failing.userId = 'u3'
    await store.setUser({ id: 'u3' })
    expect(store.isLoggedIn).toBe(true)
    expect(store.user).toEqual({ id: 'u3' })
    expect(localStorage.getItem('user')).toBe('{"id":"u3"}')
    expect(loggedTexts()[0]).toBe('Failed to set user:')
    expect(store.phrases).toEqual([])
    expect([...host.shortcuts.keys()]).toEqual([])
  })

  it.each([[{ email: 'x@example.test' }], [{ id: '' }], [null]])(
    'ignores a record without an id: %j',
    async (record) => {
      const store = useAppStore()
      await store.setUser(record as never)
      expect(store.isLoggedIn).toBe(false)
      expect(localStorage.getItem('user')).toBeNull()
      expect(loggedTexts()).toEqual(['Failed to set user:'])
      expect(calls).toEqual([])
    },
  )
})

describe('logout', () => {
  it('empties the lists, drops the user and the tokens, clears that user database and releases the hotkeys', async () => {
    const store = signedIn('u1')
    localStorage.setItem('user', '{"id":"u1"}')
    store.phrases = [phrase('p1', { hotkey: 'Ctrl+1' })]
    store.groups = [{ id: 'g1', name: '', color: '', category_id: null, sort_order: 0 }]
    await store.registerAllPhraseShortcuts()
    await store.logout()
    expect([store.isLoggedIn, store.user, store.phrases, store.groups, store.categories]).toEqual([
      false,
      null,
      [],
      [],
      [],
    ])
    expect(localStorage.getItem('user')).toBeNull()
    expect(calls).toEqual(['tokens.removeTokens', 'u1:clearLocalData'])
    expect([...host.shortcuts.keys()]).toEqual([])
  })

  it('goes on when the local database cannot be cleared', async () => {
    const store = signedIn('u1')
    syncFor('u1').clearLocalData.mockRejectedValueOnce(new Error('blocked'))
    store.phrases = [phrase('p1')]
    await store.logout()
    expect(store.phrases).toEqual([])
    expect(loggedTexts()).toEqual(['Failed to clear local data:'])
  })
})

describe('settings and switches', () => {
  it('fails toggleAIReply with the host refusal and changes nothing', async () => {
    const store = useAppStore()
    await expect(store.toggleAIReply()).rejects.toBe('Command selection_start not found')
    expect(store.aiReplyEnabled).toBe(false)
    expect(localStorage.getItem('aiReplyEnabled')).toBeNull()
    expect(loggedTexts()).toEqual(['Failed to toggle AI reply:'])
  })

  it('merges and stores the profile answer over the user', async () => {
    const store = signedIn('u1')
    const answer = await store.updateUserProfile({ display_name: 'New name' })
    expect(answer).toEqual({ display_name: 'New name' })
    expect(store.user).toEqual({ id: 'u1', email: 'u1@example.test', display_name: 'New name' })
    expect(JSON.parse(localStorage.getItem('user')!)).toEqual(store.user)
  })

  it('reloads all three lists from the service after joining', async () => {
    const store = signedIn('u1')
    await store.joinByShareCode('CODE')
    expect(calls).toEqual(['shareApi.joinByShareCode', 'u1:getCategories', 'u1:getGroups', 'u1:getPhrases'])
    expect(syncFor('u1').getCategories).toHaveBeenCalledWith(false)
  })

  it('does not overlap automatic synchronisations', async () => {
    const store = signedIn('u1')
    let finish!: () => void
    syncFor('u1').syncAll.mockImplementationOnce(() => new Promise<undefined>((r) => (finish = () => r(undefined))))
    const first = store.performAutoSync()
    await vi.waitFor(() => expect(syncFor('u1').syncAll).toHaveBeenCalledTimes(1))
    await store.performAutoSync()
    expect(syncFor('u1').syncAll).toHaveBeenCalledTimes(1)
    finish()
    await first
    expect(store.isSyncing).toBe(false)
  })
})
