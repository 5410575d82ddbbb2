// The page's writes to local storage. The engine commits them to a log in
// the storage folder, and on a disk without room a failed commit costs more
// than its own write (measured on this engine): the failed append leaves a
// torn record at the end of the log, behind which the engine drops every
// later write of the same 32 KiB block at each start; after nine failed
// commits in a row it deletes the store and creates an empty one that the
// page is no longer bound to, so nothing the page writes afterwards is kept.
// So while the host's last look said the disk has no room even for a small
// write, writes wait here (reads see them), the folder is looked at again
// every second, and they are made once it has room; the listeners hear once
// per session that a write had to wait.
import { onStorageFolderAnswer, storageFolderFault, type StorageFolderFault } from './storageFolder'

export const ROOM_LOOK_INTERVAL_MS = 1000

// Each waiting write by key, the last value written; null for a removal.
const waiting = new Map<string, string | null>()
let diskFull = false
let look: ReturnType<typeof setTimeout> | null = null
let waitTold = false

type Listener = () => void
const waitListeners = new Set<Listener>()

export function onLocalWriteWaiting(listener: Listener): () => void {
  waitListeners.add(listener)
  return () => waitListeners.delete(listener)
}

function lookAgainLater(): void {
  if (look !== null) return
  look = setTimeout(() => {
    look = null
    // A look that the host does not answer is made again.
    void storageFolderFault().finally(() => {
      if (diskFull && waiting.size > 0) lookAgainLater()
    })
  }, ROOM_LOOK_INTERVAL_MS)
}

function wait(key: string, value: string | null): void {
  waiting.set(key, value)
  lookAgainLater()
  if (waitTold) return
  waitTold = true
  for (const listener of waitListeners) listener()
}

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
  if (diskFull) return
  writeWaiting()
  if (look !== null) {
    clearTimeout(look)
    look = null
  }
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
  if (diskFull) wait(key, value)
  else localStorage.setItem(key, value)
}

export function removeLocal(key: string): void {
  if (diskFull) wait(key, null)
  else localStorage.removeItem(key)
}
