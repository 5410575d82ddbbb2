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
  unavailable: 'Could not save on this computer: the local library cannot be opened.',
  other: 'Could not save on this computer:',
}

export function engineErrorText(error: unknown): string {
  if (error instanceof Error || error instanceof DOMException) return `${error.name}: ${error.message}`
  return typeof error === 'string' ? error : String(error)
}

// The engine reports a full disk as a quota failure, or in the words of the
// storage layer below it; a closed or unopenable database as its own errors.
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

// The engine does not always say that the disk is full: a write that fails
// for want of space may only report that it closed the connection. What
// space the engine still sees for this origin tells the two apart.
const NEARLY_FULL_BYTES = 64 * 1024

export async function diskLooksFull(): Promise<boolean> {
  try {
    const { quota, usage } = await navigator.storage.estimate()
    return quota !== undefined && usage !== undefined && quota - usage < NEARLY_FULL_BYTES
  } catch {
    return false
  }
}

export async function reportLocalSaveFailure(error: unknown): Promise<LocalSaveFailure> {
  let cause = localSaveCause(error)
  if (cause !== 'diskFull' && (await diskLooksFull())) cause = 'diskFull'
  const failure = { cause, detail: engineErrorText(error) }
  console.error(logLine(failure))
  for (const listener of listeners) listener(failure)
  return failure
}
