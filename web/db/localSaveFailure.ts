// A write of the local copy that failed after the service had taken the
// change. The change is saved (the service holds it), so this is reported as
// what it is: the local copy could not follow. The cause is named for the
// user; the log line carries the engine's own error.
import { storageFolderFault } from '../host/storageFolder'

export type LocalSaveCause = 'diskFull' | 'folderUnwritable' | 'unavailable' | 'other'

export interface LocalSaveFailure {
  cause: LocalSaveCause
  // The engine's error, as its name and message.
  detail: string
}

// The English log texts; the user sees the catalog's text of the same cause.
const LOG_TEXT: Record<LocalSaveCause, string> = {
  diskFull: 'Could not save on this computer: the disk is full.',
  folderUnwritable: 'Could not save on this computer: its storage folder cannot be written.',
  unavailable: 'Could not save on this computer: the disk may be full, or the storage folder cannot be written.',
  other: 'Could not save on this computer:',
}

export function engineErrorText(error: unknown): string {
  if (error instanceof Error || error instanceof DOMException) return `${error.name}: ${error.message}`
  return typeof error === 'string' ? error : String(error)
}

// The engine reports a full disk as a quota failure, or in the words of the
// storage layer below it; but a write that fails under the database (measured
// with a full disk) often only says that the engine closed the connection.
export function localSaveCause(error: unknown): LocalSaveCause {
  const text = engineErrorText(error)
  if (/QuotaExceeded|quota|no space|disk is full|disk full|ENOSPC/i.test(text)) return 'diskFull'
  if (/InvalidStateError|Failed to open IndexedDB|Database not initialized|connection is clos/i.test(text))
    return 'unavailable'
  return 'other'
}

// Where the engine's error leaves the cause open, the host's look at the
// storage folder names it; a host that cannot answer leaves the engine's word.
// The folder is looked at also when the engine names the full disk, so that
// the page's other writers learn of it (host/localStorageWrites).
export async function diagnoseLocalSaveFailure(error: unknown): Promise<LocalSaveFailure> {
  const detail = engineErrorText(error)
  const cause = localSaveCause(error)
  const folderFault = await storageFolderFault()
  if (cause === 'diskFull') return { cause, detail }
  return { cause: folderFault ?? cause, detail }
}

type Listener = (failure: LocalSaveFailure) => void
const listeners = new Set<Listener>()

export function onLocalSaveFailure(listener: Listener): () => void {
  listeners.add(listener)
  return () => listeners.delete(listener)
}

export function logLine(failure: LocalSaveFailure): string {
  return `${LOG_TEXT[failure.cause]} ${failure.detail}`
}

export async function reportLocalSaveFailure(error: unknown): Promise<LocalSaveFailure> {
  const failure = await diagnoseLocalSaveFailure(error)
  console.error(logLine(failure))
  for (const listener of listeners) listener(failure)
  return failure
}
