// What signing in and out does across the stores, in its order: the session
// takes or drops the user; the library, its synchronisation, the local-copy
// notice and the phrase hotkeys follow.
import { defineStore } from 'pinia'
import type { User } from '../api/types'
import { clearGuidePhrases } from '../db/guidePhrases'
import { getSyncService } from '../db/lazySyncService'
import { useLibraryStore } from './library'
import { usePhraseHotkeysStore } from './phraseHotkeys'
import { isUserRecord, useSessionStore } from './session'
import { useStorageNoticeStore } from './storageNotice'
import { useSyncStore } from './sync'

export const useSignInStore = defineStore('signIn', () => {
  async function signIn(record: User): Promise<void> {
    if (!isUserRecord(record)) {
      console.error('Failed to set user:', new Error('The user record has no id'))
      return
    }
    const session = useSessionStore()
    const library = useLibraryStore()
    const hotkeys = usePhraseHotkeysStore()
    await hotkeys.unregisterAllPhraseShortcuts()
    session.takeUser(record)
    try {
      session.storeUser(record)
      await clearGuidePhrases()
      await getSyncService(record.id)
      await useStorageNoticeStore().checkLocalStorage()
      try {
        await library.syncData(true)
      } catch (error) {
        console.warn('Initial sync after sign-in failed:', error)
      }
    } catch (error) {
      // Still signed in: the record, the flag and (where storage allows) the key.
      console.error('Failed to set user:', error)
      try {
        session.storeUser(record)
      } catch (storing) {
        console.warn('Failed to store the signed-in user:', storing)
      }
    }
    await library.loadAll(true)
    useSyncStore().startAutoSync()
    await hotkeys.registerAllPhraseShortcuts(library.phrases)
  }

  async function signOut(): Promise<void> {
    const session = useSessionStore()
    const library = useLibraryStore()
    useSyncStore().stopAutoSync()
    const leavingUserId = session.user?.id || null
    await session.dropUser()
    try {
      if (leavingUserId) await (await getSyncService(leavingUserId)).clearLocalData()
    } catch (error) {
      console.error('Failed to clear local data:', error)
    }
    library.clearLists()
    await usePhraseHotkeysStore().unregisterAllPhraseShortcuts()
  }

  return { signIn, signOut }
})
