// The marks of a user's local copy: the record a full read of the service
// leaves in the copy, and the words kept in local storage that the copy was
// filled or is stale, so that a restart knows what the copy holds.
import { readLocal, removeLocal, writeLocal } from '../host/localStorageWrites'

// The record a full read of the service leaves in the local copy. A signed-in
// user's copy without it and without any record was emptied under the
// program: the engine deletes a database it finds damaged at start.
export const LIBRARY_READ_KEY = 'library_read_at'

// Local storage's word that a read of the service filled the copy (a full
// read or a list's): an empty copy without the record above is lost only
// where this says so (or where local storage was lost with it); a copy that
// was never filled is no damaged one.
export const libraryReadMarkKey = (dbName: string) => `library_read:${dbName}`

export function writeLibraryReadMark(dbName: string): void {
  try {
    writeLocal(libraryReadMarkKey(dbName), 'true')
  } catch (error) {
    console.warn('Failed to store the mark of the local library copy:', error)
  }
}

// Where the stale mark of a database is kept, so that a restart after a
// failed local write does not trust the copy either.
export const staleMarkKey = (dbName: string) => `library_cache_stale:${dbName}`

// A mark of the local copy kept in local storage; none where it cannot be read.
export function readMark(key: string): boolean {
  return readLocal(key) === 'true'
}

export function writeStaleMark(dbName: string, stale: boolean): void {
  try {
    if (stale) writeLocal(staleMarkKey(dbName), 'true')
    else removeLocal(staleMarkKey(dbName))
  } catch (error) {
    console.warn('Failed to store the mark of the local library copy:', error)
  }
}
