// Whether the web engine's storage folder can take a write, as the host sees
// it. A write the engine tries on a disk without room tears its log (see
// db/localDatabase and host/localStorageWrites), so every write asks here
// just before it is made: the free space is looked at for that write, against
// the room that write needs, never taken from an earlier look.
import { getStorageFolderState } from './commands'

export type StorageFolderFault = 'diskFull' | 'folderUnwritable'

// The engine keeps a record with its index entries in its log, as two-byte
// text where the text needs it, and takes the file system's space in whole
// pages: a write needs about four bytes per character of what it stores,
// and a margin for the pages it begins and the log's own framing.
export const WRITE_MARGIN_BYTES = 64 * 1024

export function roomNeededFor(characters: number): number {
  return 4 * characters + WRITE_MARGIN_BYTES
}

// After a write failed for space the engine removes what it could not
// finish, so the free space seen just after can look ample: the disk counts
// as full until the free space has grown by this much over what it was then.
export const ROOM_AFTER_FAILURE_BYTES = 4 * 1024 * 1024

// The free space seen just after a write failed for space, until there is
// room again.
let failedWithFree: number | null = null

// Whether the last look went unanswered: a run of them is logged once.
let lookFailed = false

async function folderState(): Promise<{ free_bytes: number; writable: boolean } | null> {
  try {
    const state = await getStorageFolderState()
    lookFailed = false
    return state
  } catch (hostError) {
    if (!lookFailed) console.warn('The storage folder could not be looked at:', hostError)
    lookFailed = true
    return null
  }
}

type Listener = (fault: StorageFolderFault | null) => void
const listeners = new Set<Listener>()

// Every answer goes to the listeners, so that each writer of the page learns
// of a full disk from whichever of them asked.
export function onStorageFolderAnswer(listener: Listener): () => void {
  listeners.add(listener)
  return () => listeners.delete(listener)
}

function answered(fault: StorageFolderFault | null): StorageFolderFault | null {
  for (const listener of listeners) listener(fault)
  return fault
}

// What keeps the storage folder from taking a write of `characters`
// characters now: null when nothing does. The listeners hear what keeps it
// from taking the smallest write. A host that cannot be asked leaves the
// write to the engine (and the listeners hear nothing), unless a write
// failed for space before.
export async function storageRoomFor(characters: number): Promise<StorageFolderFault | null> {
  const folder = await folderState()
  if (!folder) return failedWithFree === null ? null : 'diskFull'
  if (failedWithFree !== null) {
    if (folder.free_bytes < failedWithFree + ROOM_AFTER_FAILURE_BYTES) return answered('diskFull')
    failedWithFree = null
  }
  const unwritable = folder.writable ? null : 'folderUnwritable'
  answered(folder.free_bytes < roomNeededFor(0) ? 'diskFull' : unwritable)
  return folder.free_bytes < roomNeededFor(characters) ? 'diskFull' : unwritable
}

// What keeps the storage folder from taking the smallest write: the cause of
// a failure whose error does not name it.
export function storageFolderFault(): Promise<StorageFolderFault | null> {
  return storageRoomFor(0)
}

// A write failed in the storage below the engine, as it does for want of
// space: the disk counts as full at once, and until room has come back over
// what was free just after the failure (see ROOM_AFTER_FAILURE_BYTES).
export function noteWriteFailedForSpace(): void {
  failedWithFree = Number.MAX_SAFE_INTEGER
  answered('diskFull')
  void folderState().then((folder) => {
    if (failedWithFree === Number.MAX_SAFE_INTEGER) failedWithFree = folder?.free_bytes ?? 0
  })
}
