import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import './storeModules.testkit'
vi.mock('../account/authApi', () => ({ AuthApi: { getCurrentUser: vi.fn() } }))

import { nextTick, watch } from 'vue'
import { AuthApi } from '../account/authApi'
import { RefreshRefused } from '../account/refreshRefused'
import { useAppStore } from './app'
import { useStartupStore } from './startup'
import { useStorageNoticeStore } from './storageNotice'
import { useChatWindowStore } from './chatWindow'
import { useLibraryStore } from './library'
import { useSessionStore } from './session'
import { ok, refuse, type FakeHost } from './fakeHost.testkit'
import {
  calls,
  guestLists,
  guideModule,
  refreshModule,
  setUpStoreTest,
  syncFor,
  tokensState,
  keptUserState,
  listedPhrase as phrase,
  loggedLabels,
} from './storeFakes.testkit'

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>

beforeEach(async () => {
  ;({ host, errors } = await setUpStoreTest())
})

afterEach(() => {
  useStartupStore().stopTimers()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

const loggedTexts = () => loggedLabels(errors)

describe('start-up', () => {
  it('runs its steps in order for a guest and checks for updates 3 s later', async () => {
    vi.useFakeTimers()
    localStorage.setItem('locale', 'ja')
    host.commands.set('plugin:updater|check', ok(null))
    const startup = useStartupStore()
    await startup.init()
    expect(calls).toEqual([
      'tokens.hasRefreshToken',
      'createGuidePhrases',
      'guestdb:categories',
      'guestdb:groups',
      'guestdb:phrases',
    ])
    expect(guideModule.createGuidePhrases).toHaveBeenCalledWith('ja')
    expect(host.sent()).toEqual([
      'get_storage_folder_state',
      'get_attach_to_browser',
      'plugin:window|is_always_on_top',
      'plugin:event|listen',
    ])
    expect(startup.listsLoaded).toBe(true)
    await vi.advanceTimersByTimeAsync(2000)
    expect(host.sent().at(-1)).toBe('get_active_im_window')
    await vi.advanceTimersByTimeAsync(1000)
    expect(host.sent()).toContain('plugin:updater|check')
  })

  it("shows a guest's groups together with their phrases, never the groups alone", async () => {
    guestLists.groups = [{ id: 'g1', name: 'Group', sort_order: 1 } as (typeof guestLists.groups)[number]]
    guestLists.phrases = [phrase('p1')]
    const library = useLibraryStore()
    const startup = useStartupStore()
    // As the page draws them: once per batch of changes.
    const seen: string[] = []
    const stop = watch(
      () => [library.groups.length, library.phrases.length],
      ([groups, phrases]) => seen.push(`${groups} groups, ${phrases} phrases`),
    )
    await startup.init()
    await nextTick()
    stop()
    expect(seen).toEqual(['1 groups, 1 phrases'])
  })

  it('leaves no update check behind once its timers are stopped', async () => {
    vi.useFakeTimers()
    host.commands.set('plugin:updater|check', ok(null))
    const startup = useStartupStore()
    await startup.init()
    startup.stopTimers()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(host.sent()).not.toContain('plugin:updater|check')
  })

  it('refreshes the token of a signed-in user with a stored refresh token, and stays signed in when it fails', async () => {
    localStorage.setItem('user', JSON.stringify({ id: 'u1' }))
    tokensState.refresh = 'r'
    refreshModule.refreshToken.mockRejectedValueOnce(new Error('Failed to refresh token'))
    const session = useSessionStore()
    const startup = useStartupStore()
    await startup.init()
    expect(calls[0]).toBe('tokens.hasRefreshToken')
    expect(refreshModule.refreshToken).toHaveBeenCalledTimes(1)
    expect(calls).not.toContain('createGuidePhrases')
    expect(session.isLoggedIn).toBe(true)
    expect(calls).toContain('u1:getCategories')
  })

  // Only the service's own refusal means the sign-in is gone; a refresh
  // that could not be made (offline) tells nothing.
  it.each([
    ['refused by the service', new RefreshRefused('Failed to refresh token'), true],
    ['not made', new Error('The server cannot be reached'), false],
  ])('a start-up refresh %s tells the still shown user that the sign-in expired: %s', async (_n, failure, told) => {
    localStorage.setItem('user', JSON.stringify({ id: 'u1' }))
    tokensState.refresh = 'r'
    refreshModule.refreshToken.mockRejectedValueOnce(failure)
    const session = useSessionStore()
    await useStartupStore().init()
    expect(session.isLoggedIn).toBe(true)
    expect(session.signInExpired).toBe(told)
  })

  it('tells a signed-in user once that the library is kept on the service only, and loads it from there', async () => {
    localStorage.setItem('user', JSON.stringify({ id: 'u1' }))
    syncFor('u1').openFailure = new DOMException('Internal error opening backing store', 'UnknownError')
    syncFor('u1').lists.categories = [{ id: 'c1', name: 'From the service', color: '', sort_order: 1 }]
    const session = useSessionStore()
    const library = useLibraryStore()
    const startup = useStartupStore()
    await startup.init()
    expect(session.isLoggedIn).toBe(true)
    expect(library.categories.map((c) => c.name)).toEqual(['From the service'])
    expect(useStorageNoticeStore().notice).toMatchObject({ kind: 'startupUnwritable', failure: { cause: 'other' } })
    const first = useStorageNoticeStore().notice
    await startup.init()
    expect(useStorageNoticeStore().notice).toBe(first)
  })

  // The local storage of a folder that cannot be written starts empty; the
  // credential store still holds the sign-in.
  describe('without a stored user', () => {
    const unwritable = { free_bytes: 10_000_000, writable: false }
    const full = { free_bytes: 0, writable: true }
    it.each<[string, string | null, typeof full | null, boolean]>([
      ['a read-only storage folder and a stored refresh token: signed in again', 'r', unwritable, true],
      ['a full disk and a stored refresh token: signed in again', 'r', full, true],
      ['no refresh token: a guest', null, unwritable, false],
      ['a host that cannot look at the folder and a stored refresh token: signed in again', 'r', null, true],
    ])('%s', async (_, refresh, folder, restored) => {
      tokensState.refresh = refresh
      refreshModule.refreshToken.mockClear()
      if (folder) host.commands.set('get_storage_folder_state', ok(folder))
      vi.mocked(AuthApi.getCurrentUser).mockResolvedValue({ id: 'u7', email: 'u7@example.test', display_name: 'Seven' })
      syncFor('u7').openFailure = new DOMException('Failed to open IndexedDB', 'UnknownError')
      syncFor('u7').lists.categories = [{ id: 'c1', name: 'From the service', color: '', sort_order: 1 }]
      vi.spyOn(console, 'warn').mockImplementation(() => {})
      const session = useSessionStore()
      const library = useLibraryStore()
      const startup = useStartupStore()
      await startup.init()
      expect(session.isLoggedIn).toBe(restored)
      expect(session.user?.id ?? null).toBe(restored ? 'u7' : null)
      if (!restored) return expect(calls).toContain('createGuidePhrases')
      expect(refreshModule.refreshToken).toHaveBeenCalledTimes(1)
      expect(calls).not.toContain('createGuidePhrases')
      expect(library.categories.map((c) => c.name)).toEqual(['From the service'])
      const cause = folder === full ? 'diskFull' : folder === unwritable ? 'folderUnwritable' : 'unavailable'
      expect(useStorageNoticeStore().notice).toMatchObject({ kind: 'startupUnwritable', failure: { cause } })
    })

    it('a refresh token and the user kept beside local storage: signed in without the service, the settings local storage lost named once', async () => {
      tokensState.refresh = 'r'
      keptUserState.record = { id: 'u9', email: 'u9@example.test', display_name: 'Nine' }
      vi.mocked(AuthApi.getCurrentUser).mockClear()
      refreshModule.refreshToken.mockClear()
      // Local storage kept the language only.
      localStorage.setItem('locale', 'en')
      vi.spyOn(console, 'warn').mockImplementation(() => {})
      const session = useSessionStore()
      const notices: unknown[] = []
      watch(
        () => useStorageNoticeStore().notice,
        (notice) => notices.push(notice),
      )
      await useStartupStore().init()
      await nextTick()
      expect(session.user?.id).toBe('u9')
      expect(AuthApi.getCurrentUser).not.toHaveBeenCalled()
      // Its token is refreshed as for a stored user.
      expect(refreshModule.refreshToken).toHaveBeenCalled()
      const named = notices.filter((n) => (n as { kind: string }).kind === 'settingsReset')
      expect(named).toHaveLength(1)
      const names = (named[0] as { names: string[] }).names
      expect(names).toContain('settings.theme')
      expect(names).not.toContain('settings.language')
      expect(JSON.parse(localStorage.getItem('user') ?? 'null')?.id).toBe('u9')
    })

    it('a guest whose credential store never answers is started once the store is given up on', async () => {
      vi.useFakeTimers()
      tokensState.storeNeverAnswers = true
      guestLists.phrases = [phrase('p1')]
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
      const library = useLibraryStore()
      let started = false
      const starting = useStartupStore()
        .init()
        .then(() => (started = true))
      await vi.advanceTimersByTimeAsync(2900)
      expect(started).toBe(false)
      await vi.advanceTimersByTimeAsync(100)
      await starting
      expect(useSessionStore().isLoggedIn).toBe(false)
      expect(library.phrases.map((p) => p.id)).toEqual(['p1'])
      expect(warn).toHaveBeenCalledWith(expect.stringContaining('The credential store did not answer within 3000 ms'))
    })

    it('a service that cannot give the user back leaves a guest, and says why in the log', async () => {
      tokensState.refresh = 'r'
      host.commands.set('get_storage_folder_state', ok(unwritable))
      vi.mocked(AuthApi.getCurrentUser).mockRejectedValue(new Error('Failed to get user info'))
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
      const session = useSessionStore()
      const startup = useStartupStore()
      await startup.init()
      expect(session.isLoggedIn).toBe(false)
      expect(warn).toHaveBeenCalledWith(
        'Failed to restore the sign-in from the service:',
        new Error('Failed to get user info'),
      )
    })
  })

  // The engine deletes a database it finds damaged at start and opens an
  // empty one; a damaged local storage loses the stored user too.
  describe('a local copy emptied at start', () => {
    it.each([
      ['the service answers', false, 'copyDamaged', true],
      ['the service cannot be reached', true, 'copyDamaged', false],
    ])('while %s: still signed in, read from the service, told once', async (_, down, kind, readAgain) => {
      tokensState.refresh = 'r'
      host.commands.set('get_storage_folder_state', ok({ free_bytes: 10_000_000, writable: true }))
      vi.mocked(AuthApi.getCurrentUser).mockResolvedValue({ id: 'u8', email: 'u8@example.test', display_name: 'Eight' })
      const sync = syncFor('u8')
      sync.copyLost = true
      sync.serviceDown = down
      sync.lists.categories = [{ id: 'c1', name: 'From the service', color: '', sort_order: 1 }]
      vi.spyOn(console, 'warn').mockImplementation(() => {})
      const session = useSessionStore()
      const library = useLibraryStore()
      const startup = useStartupStore()
      await startup.init()
      expect(session.user?.id).toBe('u8')
      expect(useStorageNoticeStore().notice).toMatchObject({ kind, readAgain })
      expect(calls.filter((c) => c === 'u8:syncFromServer')).toHaveLength(1)
      if (!down) expect(library.categories.map((c) => c.name)).toEqual(['From the service'])
      const first = useStorageNoticeStore().notice
      await startup.init()
      expect(useStorageNoticeStore().notice).toBe(first)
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
    const library = useLibraryStore()
    const startup = useStartupStore()
    library.phrases = [phrase('p1', { hotkey: 'Ctrl+1' })]
    await startup.init()
    expect(library.phrases).toEqual([])
    expect(startup.listsLoaded).toBe(true)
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
    const chatWindow = useChatWindowStore()
    const startup = useStartupStore()
    await startup.init()
    expect([
      chatWindow.autoAttachEnabled,
      useAppStore().aiReplyEnabled,
      useAppStore().alwaysOnTop,
      chatWindow.attachToBrowser,
    ]).toEqual([expected, expected, expected, expected])
    const told = host.ipc.requests.filter(
      (r) => r.name === 'set_attach_to_browser' || r.name === 'plugin:window|set_always_on_top',
    )
    expect(told.map((r) => r.args)).toEqual([{ include_browsers: expected }, { value: expected }])
  })

  it('takes the host values of the browser and always-on-top switches when none is stored, and stores them', async () => {
    host.commands.set('get_attach_to_browser', ok(true))
    host.window.alwaysOnTop = true
    const chatWindow = useChatWindowStore()
    const startup = useStartupStore()
    await startup.init()
    expect([chatWindow.attachToBrowser, useAppStore().alwaysOnTop]).toEqual([true, true])
    expect([localStorage.getItem('attachToBrowser'), localStorage.getItem('alwaysOnTop')]).toEqual(['true', 'true'])
  })

  it('keeps sendAfterTranslate when the stored settings name only the language', async () => {
    localStorage.setItem('translate_settings', JSON.stringify({ targetLanguage: 'ja' }))
    const startup = useStartupStore()
    await startup.init()
    expect(useAppStore().translateSettings).toEqual({ targetLanguage: 'ja', sendAfterTranslate: true })
  })
})
