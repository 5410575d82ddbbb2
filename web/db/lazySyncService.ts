// The synchronisation service, fetched from the asset table when it is first
// called: the first screen draws without it, so the main page's start-up
// scripts leave it out.
import type { SyncService } from './syncService'

export const getSyncService = async (userId: string | null = null): Promise<SyncService> =>
  (await import('./syncService')).getSyncService(userId)
