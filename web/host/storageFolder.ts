// Whether the web engine's storage folder can take writes, as the host sees
// it. Every answer goes to the listeners, so that each writer of the page
// learns of a full disk from whichever of them asked.
import { getStorageFolderState } from './commands'

export type StorageFolderFault = 'diskFull' | 'folderUnwritable'

// Below this much free space the engine's databases cannot write their logs
// and tables, so a failed write there is the full disk's. The engine writes
// them in pieces of a few megabytes and removes a piece that failed, so the
// space the host sees just after a failure can be well above nothing.
export const FULL_DISK_BELOW_BYTES = 8 * 1024 * 1024

type Listener = (fault: StorageFolderFault | null) => void
const listeners = new Set<Listener>()

export function onStorageFolderAnswer(listener: Listener): () => void {
  listeners.add(listener)
  return () => listeners.delete(listener)
}

// What keeps the storage folder from taking writes: null when nothing does,
// or when the host cannot tell (the listeners then hear nothing).
export async function storageFolderFault(): Promise<StorageFolderFault | null> {
  let fault: StorageFolderFault | null = null
  try {
    const folder = await getStorageFolderState()
    if (folder.free_bytes < FULL_DISK_BELOW_BYTES) fault = 'diskFull'
    else if (!folder.writable) fault = 'folderUnwritable'
  } catch (hostError) {
    console.warn('The storage folder could not be looked at:', hostError)
    return null
  }
  for (const listener of listeners) listener(fault)
  return fault
}
