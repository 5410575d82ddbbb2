// The periodic synchronisation of a signed-in user's library: a timer that
// reads the service into the library every five minutes, one run at a time.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { useLibraryStore } from './library'
import { useSessionStore } from './session'

export const AUTO_SYNC_INTERVAL_MS = 300_000

export const useSyncStore = defineStore('sync', () => {
  const session = useSessionStore()
  const autoSyncEnabled = ref(true)
  const autoSyncInterval = ref(AUTO_SYNC_INTERVAL_MS)
  const isSyncing = ref(false)
  let autoSyncTimer: ReturnType<typeof setInterval> | null = null

  async function performAutoSync(): Promise<void> {
    if (isSyncing.value || !session.isLoggedIn) return
    isSyncing.value = true
    try {
      await useLibraryStore().syncData(false)
    } catch (error) {
      // A fixed log text, kept as written.
      console.error('自动同步失败:', error)
    } finally {
      isSyncing.value = false
    }
  }

  function stopAutoSync(): void {
    if (autoSyncTimer !== null) clearInterval(autoSyncTimer)
    autoSyncTimer = null
  }

  function startAutoSync(): void {
    if (!autoSyncEnabled.value || !session.isLoggedIn) return
    stopAutoSync()
    autoSyncTimer = setInterval(() => void performAutoSync(), autoSyncInterval.value)
  }

  return { autoSyncEnabled, autoSyncInterval, isSyncing, performAutoSync, startAutoSync, stopAutoSync }
})
