// Local-storage values of the main window's state. Booleans are stored as
// "true" and "false" and read as true only for exactly "true"; anything a
// storage failure or a foreign value gives reads as the absent value. The
// writes wait while the disk is full (host/localStorageWrites).
import { readLocal, removeLocal, writeLocal } from '../host/localStorageWrites'

export function readStoredText(key: string): string | null {
  return readLocal(key)
}

// null when the key is absent; otherwise true only for exactly "true".
export function readStoredFlag(key: string): boolean | null {
  const text = readStoredText(key)
  return text === null ? null : text === 'true'
}

export function storeFlag(key: string, value: boolean): void {
  writeLocal(key, value ? 'true' : 'false')
}

export function storeText(key: string, value: string): void {
  writeLocal(key, value)
}

export function removeStored(key: string): void {
  removeLocal(key)
}
