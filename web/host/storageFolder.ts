// Whether the web engine's storage folder can take writes, as the host sees
// it. Every answer goes to the listeners, so that each writer of the page
// learns of a full disk from whichever of them asked; while the last answer
// says the disk is full, the folder is looked at again every second.
import { getStorageFolderState } from './commands'

export type StorageFolderFault = 'diskFull' | 'folderUnwritable'

// Below this much free space the engine's databases cannot write their logs
// and tables, so a failed write there is the full disk's. The engine writes
// them in pieces of a few megabytes and removes a piece that failed, so the
// space the host sees just after a failure can be well above nothing.
export const FULL_DISK_BELOW_BYTES = 8 * 1024 * 1024

export const ROOM_LOOK_INTERVAL_MS = 1000

type Listener = (fault: StorageFolderFault | null) => void
const listeners = new Set<Listener>()
let last: { fault: StorageFolderFault | null; at: number } | null = null
let look: ReturnType<typeof setTimeout> | null = null

export function onStorageFolderAnswer(listener: Listener): () => void {
  listeners.add(listener)
  return () => listeners.delete(listener)
}

function lookAgainLater(): void {
  if (look !== null) return
  look = setTimeout(() => {
    look = null
    // A look that the host does not answer is made again.
    void storageFolderFault().finally(() => {
      if (last?.fault === 'diskFull') lookAgainLater()
    })
  }, ROOM_LOOK_INTERVAL_MS)
}

// What keeps the storage folder from taking writes: null when nothing does,
// or when the host cannot tell (the listeners then hear nothing, and a full
// disk that the host said last is still taken as full).
export async function storageFolderFault(): Promise<StorageFolderFault | null> {
  let fault: StorageFolderFault | null = null
  try {
    const folder = await getStorageFolderState()
    if (folder.free_bytes < FULL_DISK_BELOW_BYTES) fault = 'diskFull'
    else if (!folder.writable) fault = 'folderUnwritable'
  } catch (hostError) {
    // Counts as no fault until the next look.
    console.warn('The storage folder could not be looked at:', hostError)
    if (last?.fault !== 'diskFull') last = { fault: null, at: Date.now() }
    return null
  }
  last = { fault, at: Date.now() }
  if (fault === 'diskFull') lookAgainLater()
  else if (look !== null) {
    clearTimeout(look)
    look = null
  }
  for (const listener of listeners) listener(fault)
  return fault
}

// The host's last answer while it found room and is at most a look's
// interval old, else a new look: a writer that asks before each write costs
// at most one look a second while there is room, and learns of room at once
// when it returns.
export async function recentStorageFolderFault(): Promise<StorageFolderFault | null> {
  if (last && last.fault !== 'diskFull' && Date.now() - last.at < ROOM_LOOK_INTERVAL_MS) return last.fault
  return storageFolderFault()
}
