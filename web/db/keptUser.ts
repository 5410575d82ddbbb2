// The signed-in user kept where a damaged local storage cannot take it: the
// id in the credential store beside the tokens, the record in that user's
// own local database. A start whose local storage lost the stored user signs
// in from these, also without the service.
import { getSignedInUserId, setSignedInUserId } from '../api/tokens'
import type { User } from '../api/types'
import { getLocalDatabase, STORES } from './localDatabase'

export const KEPT_USER_KEY = 'signed_in_user'

// Failures are logged only: local storage still holds the user.
export async function keepSignedInUser(record: User): Promise<void> {
  try {
    await setSignedInUserId(record.id)
    const db = await getLocalDatabase(record.id)
    await db.put(STORES.SYNC_STATUS, { key: KEPT_USER_KEY, value: record })
  } catch (error) {
    console.warn('Failed to keep the signed-in user beside local storage:', error)
  }
}

// The kept user, or null where either half is missing or unreadable.
export async function readKeptUser(): Promise<User | null> {
  try {
    const id = await getSignedInUserId()
    if (!id) return null
    const db = await getLocalDatabase(id)
    const record = (await db.get<{ value?: unknown }>(STORES.SYNC_STATUS, KEPT_USER_KEY))?.value
    if (typeof record !== 'object' || record === null || (record as { id?: unknown }).id !== id) return null
    return record as User
  } catch (error) {
    console.warn('The kept signed-in user could not be read:', error)
    return null
  }
}
