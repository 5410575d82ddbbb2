// What the user is told when the library cannot be kept on this computer:
// once at start-up when the local database cannot be opened, and at each
// change whose local write failed after the service took it; and once at
// start-up when the local copy was found emptied and is read again; once
// when a setting has to wait for room on a full disk; and once when a copy
// that missed changes is shown as it is because the service could not be
// read. The store holds the last such notice for the shell's toast.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { diagnoseLocalSaveFailure, onLocalSaveFailure, type LocalSaveFailure } from '../db/localSaveFailure'
import { getSyncService } from '../db/lazySyncService'
import { onCopyShownBehind } from '../db/copyShownBehind'
import { onLocalWriteWaiting, readLocal } from '../host/localStorageWrites'
import { useSessionStore } from './session'

// The views name a failed local write by this type, through the store.
export type { LocalSaveFailure }

export type StorageNotice = (
  | { kind: 'saveFailed' | 'startupUnwritable'; failure: LocalSaveFailure }
  // `readAgain`: whether the service's library has been read into it.
  | { kind: 'copyDamaged'; readAgain: boolean }
  // A setting waits for room on a full disk.
  | { kind: 'settingWaits' }
  // The copy missed changes and is shown as it is: the service could not be read.
  | { kind: 'copyBehind' }
  // Local storage was lost: these settings (catalog keys of their names)
  // are back at their defaults.
  | { kind: 'settingsReset'; names: string[] }
) & {
  // Tells two notices of the same text apart, so that each is shown.
  seq: number
}

export const useStorageNoticeStore = defineStore('storageNotice', () => {
  const session = useSessionStore()
  const currentUserId = () => session.user?.id || null
  const notice = ref<StorageNotice | null>(null)
  let noticeCount = 0
  let startupNoticeGiven = false
  let copyChecked = false
  const notifyStorage = (kind: 'saveFailed' | 'startupUnwritable', failure: LocalSaveFailure) => {
    notice.value = { kind, failure, seq: ++noticeCount }
  }
  onLocalSaveFailure((failure) => notifyStorage('saveFailed', failure))
  onLocalWriteWaiting(() => {
    notice.value = { kind: 'settingWaits', seq: ++noticeCount }
  })
  onCopyShownBehind(() => (notice.value = { kind: 'copyBehind', seq: ++noticeCount }))

  // A signed-in user whose local database cannot be opened keeps the
  // library from the service; the user is told once per session.
  async function checkLocalStorage(): Promise<void> {
    if (!session.isLoggedIn || startupNoticeGiven) return
    const failure = (await getSyncService(currentUserId())).openFailure
    if (!failure) return
    startupNoticeGiven = true
    notifyStorage('startupUnwritable', await diagnoseLocalSaveFailure(failure))
  }

  // A signed-in user's local copy that the engine emptied at start (it
  // deletes a database it finds damaged) is read again from the service
  // before the lists are shown; the user is told once, also when the service
  // cannot be reached (the copy stays stale and the next sync reads it).
  // Looked at once per session, at its first start. `localStorageLost`: the
  // signed-in user had to be read from the service, local storage lost it.
  async function readAgainIfCopyLost(localStorageLost: boolean): Promise<void> {
    if (!session.isLoggedIn || copyChecked) return
    copyChecked = true
    const sync = await getSyncService(currentUserId())
    if (!(await sync.localCopyLost(localStorageLost))) return
    let readAgain = true
    try {
      await sync.syncFromServer()
    } catch (error) {
      console.warn('The emptied local copy could not be read again from the service:', error)
      readAgain = false
    }
    notice.value = { kind: 'copyDamaged', readAgain, seq: ++noticeCount }
  }

  // Names once the settings that a lost local storage no longer holds.
  let resetNamed = false
  function nameResetSettings(): void {
    if (resetNamed) return
    resetNamed = true
    const names = RESETTABLE_SETTINGS.filter(([key]) => readLocal(key) === null).map(([, name]) => name)
    if (names.length > 0) notice.value = { kind: 'settingsReset', names, seq: ++noticeCount }
  }

  return { notice, checkLocalStorage, readAgainIfCopyLost, nameResetSettings }
})

// The settings kept in local storage, by key, with the catalog key of the
// name the settings page gives them. The keys are written out here, not
// imported from the stores that own them, so that this store depends on none
// of them; storageNotice.test.ts holds them equal to the owners' constants.
export const RESETTABLE_SETTINGS: [string, string][] = [
  ['theme', 'settings.theme'],
  ['locale', 'settings.language'],
  ['alwaysOnTop', 'settings.alwaysOnTop'],
  ['attachToBrowser', 'settings.attachToBrowser.title'],
  ['translate_settings', 'settings.translation.title'],
  ['globalHotkey', 'settings.showHide'],
  ['phraseShortcutsEnabled', 'settings.phraseShortcuts'],
]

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
  if (notice.kind === 'settingWaits') return t('storage.settingWaits')
  if (notice.kind === 'copyBehind') return t('storage.copyBehind')
  if (notice.kind === 'settingsReset')
    return t('storage.settingsReset', { names: notice.names.map((name) => t(name)).join(t('storage.listSeparator')) })
  if (notice.kind === 'copyDamaged')
    return t(notice.readAgain ? 'storage.copyDamaged.readAgain' : 'storage.copyDamaged.toBeReadAgain')
  if (notice.kind === 'startupUnwritable')
    return t('storage.startupUnwritable', { cause: localSaveCauseText(notice.failure, t, true) })
  return t('storage.saveFailed', { cause: localSaveCauseText(notice.failure, t) })
}
