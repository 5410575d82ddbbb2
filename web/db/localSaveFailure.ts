// A write of the local copy that failed after the service had taken the
// change. The change is saved (the service holds it), so this is reported as
// what it is: the local copy could not follow. The cause is named for the
// user; the log line carries the engine's own error.

export type LocalSaveCause = 'diskFull' | 'unavailable' | 'other'

export interface LocalSaveFailure {
  cause: LocalSaveCause
  // The engine's error, as its name and message.
  detail: string
}

// The English log texts; the user sees the catalog's text of the same cause.
const LOG_TEXT: Record<LocalSaveCause, string> = {
  diskFull: 'Could not save on this computer: the disk is full.',
  unavailable: 'Could not save on this computer: the disk may be full, or the storage folder cannot be written.',
  other: 'Could not save on this computer:',
}

export function engineErrorText(error: unknown): string {
  if (error instanceof Error || error instanceof DOMException) return `${error.name}: ${error.message}`
  return typeof error === 'string' ? error : String(error)
}

// The engine reports a full disk as a quota failure, or in the words of the
// storage layer below it; but a write that fails under the database (measured
// with a full disk) often only says that the engine closed the connection,
// which is then named with the likely causes.
export function localSaveCause(error: unknown): LocalSaveCause {
  const text = engineErrorText(error)
  if (/QuotaExceeded|quota|no space|disk is full|disk full|ENOSPC/i.test(text)) return 'diskFull'
  if (/InvalidStateError|Failed to open IndexedDB|Database not initialized|connection is clos/i.test(text))
    return 'unavailable'
  return 'other'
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

export function reportLocalSaveFailure(error: unknown): LocalSaveFailure {
  const failure = { cause: localSaveCause(error), detail: engineErrorText(error) }
  console.error(logLine(failure))
  for (const listener of listeners) listener(failure)
  return failure
}
