// Local changes that reach past one record: a removal takes the records
// filed under it along, and a new order rewrites the numbers of several.
import type { ReorderPair } from '../api/types'
import { charactersOf, STORES, type LocalDatabase, type StoreName } from './localDatabase'

// Deletes the group and, found by their group_id index, its phrases, inside
// the given transaction; `removed` collects the deleted phrases' keys.
export function removeGroup(tx: IDBTransaction, groupId: IDBValidKey, removed: IDBValidKey[]): void {
  tx.objectStore(STORES.GROUPS).delete(groupId)
  const phrases = tx.objectStore(STORES.PHRASES)
  const keys = phrases.index('group_id').getAllKeys(groupId)
  keys.onsuccess = () => {
    for (const key of keys.result) {
      phrases.delete(key)
      removed.push(key)
    }
  }
}

// Deletes the category with its groups and their phrases; groups of the
// default category (category_id null) are never touched.
export function removeCategory(tx: IDBTransaction, categoryId: IDBValidKey, removed: IDBValidKey[]): void {
  tx.objectStore(STORES.CATEGORIES).delete(categoryId)
  const groups = tx.objectStore(STORES.GROUPS).index('category_id').getAllKeys(categoryId)
  groups.onsuccess = () => {
    for (const groupId of groups.result) removeGroup(tx, groupId, removed)
  }
}

// Sets the new numbers of the stored records in one transaction; a pair
// whose record is not stored is skipped. Answers the changed records. Each
// record is written whole, so the room the write needs is that of the
// records as they are stored now.
export async function reorderStored<T extends { sort_order: number }>(
  db: LocalDatabase,
  store: StoreName,
  pairs: ReorderPair[],
): Promise<T[]> {
  const changed: T[] = []
  const stored = await Promise.all(pairs.map((pair) => db.get<T>(store, pair.id)))
  await db.writeStores([store], charactersOf(stored), (tx) => {
    const objectStore = tx.objectStore(store)
    for (const pair of pairs) {
      const read = objectStore.get(pair.id)
      read.onsuccess = () => {
        const record = read.result as T | undefined
        if (!record) return
        record.sort_order = pair.sort_order
        objectStore.put(record)
        changed.push(record)
      }
    }
  })
  return changed
}
