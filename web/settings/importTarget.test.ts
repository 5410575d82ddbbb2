import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../db/syncService', async () => (await import('../stores/storeFakes.testkit')).syncServiceModule)
vi.mock('../db/localDatabase', async () => (await import('../stores/storeFakes.testkit')).localDatabaseModule)

import { useLibraryStore } from '../stores/library'
import { usePhraseHotkeysStore } from '../stores/phraseHotkeys'
import { useSessionStore } from '../stores/session'
import { listedPhrase, setUpStoreTest, syncFor } from '../stores/storeFakes.testkit'
import { importTarget } from './dataSettings'

beforeEach(async () => {
  await setUpStoreTest()
})

afterEach(() => {
  vi.restoreAllMocks()
})

describe('the import target', () => {
  it('reads the lists and the sign-in as they stand at each moment', async () => {
    const target = importTarget()
    const library = useLibraryStore()
    expect([target.isLoggedIn, target.phrases]).toEqual([false, []])
    Object.assign(useSessionStore(), { user: { id: 'u1' }, isLoggedIn: true })
    library.phrases = [listedPhrase('p1')]
    expect([target.isLoggedIn, target.phrases.map((p) => p.id)]).toEqual([true, ['p1']])
    const added = await target.addPhrase({ text: 'new', group_id: 'g1' })
    expect(library.phrases.map((p) => p.id)).toEqual(['p1', added.id])
    expect(target.phrases).toHaveLength(2)
    expect(syncFor('u1').phrases.create).toHaveBeenCalledTimes(1)
  })

  it("folds the added phrases' hotkey registrations into the phrase hotkeys' batch", async () => {
    const batch = vi.spyOn(usePhraseHotkeysStore(), 'batchPhraseShortcuts')
    const target = importTarget()
    await expect(target.batchPhraseShortcuts(async () => 'done')).resolves.toBe('done')
    expect(batch).toHaveBeenCalledTimes(1)
  })
})
