import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

import './storeModules.testkit'

import type { FakeHost } from './fakeHost.testkit'
import { useLibraryStore } from './library'
import { usePhraseHotkeysStore } from './phraseHotkeys'
import { useSessionStore } from './session'
import { useSignInStore } from './signIn'
import { useSyncStore } from './sync'
import { calls, failing, setUpStoreTest, syncFor, listedPhrase as phrase, loggedLabels } from './storeFakes.testkit'

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>

beforeEach(async () => {
  ;({ host, errors } = await setUpStoreTest())
})

afterEach(() => {
  useSyncStore().stopAutoSync()
  vi.restoreAllMocks()
})

function signedIn(id = 'u1') {
  const session = useSessionStore()
  session.user = { id, email: `${id}@example.test` }
  session.isLoggedIn = true
  return session
}

const loggedTexts = () => loggedLabels(errors)
const registerHotkeys = () => usePhraseHotkeysStore().registerAllPhraseShortcuts(useLibraryStore().phrases)

describe('signIn', () => {
  it('releases the old hotkeys first, then clears the guide, syncs, loads and registers the new user', async () => {
    const library = useLibraryStore()
    library.phrases = [phrase('guide', { hotkey: 'Ctrl+1' })]
    await registerHotkeys()
    syncFor('u2').lists.phrases = [phrase('mine', { hotkey: 'Ctrl+2' })]
    host.clear()
    await useSignInStore().signIn({ id: 'u2', email: 'u2@example.test' })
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
    const session = useSessionStore()
    const library = useLibraryStore()
    library.phrases = [phrase('old', { hotkey: 'Ctrl+1' })]
    await registerHotkeys()
    failing.userId = 'u3'
    await useSignInStore().signIn({ id: 'u3' })
    expect(session.isLoggedIn).toBe(true)
    expect(session.user).toEqual({ id: 'u3' })
    expect(localStorage.getItem('user')).toBe('{"id":"u3"}')
    expect(loggedTexts()[0]).toBe('Failed to set user:')
    expect(library.phrases).toEqual([])
    expect([...host.shortcuts.keys()]).toEqual([])
  })

  it.each([[{ email: 'x@example.test' }], [{ id: '' }], [null]])(
    'ignores a record without an id: %j',
    async (record) => {
      const session = useSessionStore()
      await useSignInStore().signIn(record as never)
      expect(session.isLoggedIn).toBe(false)
      expect(localStorage.getItem('user')).toBeNull()
      expect(loggedTexts()).toEqual(['Failed to set user:'])
      expect(calls).toEqual([])
    },
  )
})

describe('signOut', () => {
  it('empties the lists, drops the user and the tokens, clears that user database and releases the hotkeys', async () => {
    const session = signedIn('u1')
    const library = useLibraryStore()
    localStorage.setItem('user', '{"id":"u1"}')
    library.phrases = [phrase('p1', { hotkey: 'Ctrl+1' })]
    library.groups = [{ id: 'g1', name: '', color: '', category_id: null, sort_order: 0 }]
    await registerHotkeys()
    await useSignInStore().signOut()
    expect([session.isLoggedIn, session.user, library.phrases, library.groups, library.categories]).toEqual([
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
    signedIn('u1')
    const library = useLibraryStore()
    syncFor('u1').clearLocalData.mockRejectedValueOnce(new Error('blocked'))
    library.phrases = [phrase('p1')]
    await useSignInStore().signOut()
    expect(library.phrases).toEqual([])
    expect(loggedTexts()).toEqual(['Failed to clear local data:'])
  })
})
