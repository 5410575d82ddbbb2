// What the user is told when the library cannot be kept on this computer:
// once at start-up when the local database cannot be opened, and at each
// change whose local write failed after the service took it; and once at
// start-up when the local copy was found emptied and is read again.
import type { LocalSaveFailure } from '../db/localSaveFailure'

// The views name a failed local write by this type, through the store.
export type { LocalSaveFailure }

export type StorageNotice = (
  | { kind: 'saveFailed' | 'startupUnwritable'; failure: LocalSaveFailure }
  // `readAgain`: whether the service's library has been read into it.
  | { kind: 'copyDamaged'; readAgain: boolean }
) & {
  // Tells two notices of the same text apart, so that each is shown.
  seq: number
}

type Translate = (key: string, params?: Record<string, unknown>) => string

// The cause in the user's words; one the catalogs do not know is named by
// the engine's own text.
export function localSaveCauseText(failure: LocalSaveFailure, t: Translate, atStartup = false): string {
  if (failure.cause === 'diskFull') return t('storage.cause.diskFull')
  if (atStartup || failure.cause === 'folderUnwritable') return t('storage.cause.folderUnwritable')
  if (failure.cause === 'unavailable') return t('storage.cause.unavailable')
  return failure.detail
}

export function storageNoticeText(notice: StorageNotice, t: Translate): string {
  if (notice.kind === 'copyDamaged')
    return t(notice.readAgain ? 'storage.copyDamaged.readAgain' : 'storage.copyDamaged.toBeReadAgain')
  if (notice.kind === 'startupUnwritable')
    return t('storage.startupUnwritable', { cause: localSaveCauseText(notice.failure, t, true) })
  return t('storage.saveFailed', { cause: localSaveCauseText(notice.failure, t) })
}
