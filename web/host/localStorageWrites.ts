// The page's writes to local storage. The engine commits them to a log in
// the storage folder, and on a disk without room a failed commit costs more
// than its own write (measured on this engine): the failed append leaves a
// torn record at the end of the log, behind which the engine drops every
// later write of the same 32 KiB block at each start; after nine failed
// commits in a row it deletes the store and creates an empty one that the
// page is no longer bound to, so nothing the page writes afterwards is kept.
// So while the host says the disk is full, writes wait here (reads see
// them), and they are made once it has room again (host/storageFolder looks
// again every second).
import { onStorageFolderAnswer, type StorageFolderFault } from './storageFolder'

// Each waiting write by key, the last value written; null for a removal.
const waiting = new Map<string, string | null>()
let diskFull = false

function writeWaiting(): void {
  const writes = [...waiting]
  waiting.clear()
  for (const [key, value] of writes) {
    try {
      if (value === null) localStorage.removeItem(key)
      else localStorage.setItem(key, value)
    } catch (error) {
      console.warn('A waiting local-storage write failed:', key, error)
    }
  }
}

onStorageFolderAnswer((fault: StorageFolderFault | null) => {
  diskFull = fault === 'diskFull'
  if (!diskFull) writeWaiting()
})

export function readLocal(key: string): string | null {
  if (waiting.has(key)) return waiting.get(key) ?? null
  try {
    return localStorage.getItem(key)
  } catch {
    return null
  }
}

export function writeLocal(key: string, value: string): void {
  if (diskFull) waiting.set(key, value)
  else localStorage.setItem(key, value)
}

export function removeLocal(key: string): void {
  if (diskFull) waiting.set(key, null)
  else localStorage.removeItem(key)
}
