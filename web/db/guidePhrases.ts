// Writes the built-in guide into the guest database and removes it again when
// a user signs in. The guide exists only locally and only for guests.
import type { Group, Phrase } from '../api/types'
import { charactersOf, getLocalDatabase, STORES, type LocalDatabase } from './localDatabase'
import { GUIDE_USER_ID } from './guideOrder'
import { GUIDE_LOCALES } from './guideFirstRows'

export { GUIDE_USER_ID, withGuideFirst } from './guideOrder'

export const GUIDE_MARKER_KEY = 'guide_phrases_created'
const GUIDE_GROUP_COLOR = '#6366f1'

export function generateId(): string {
  return crypto.randomUUID()
}

export async function hasGuidePhrases(db: LocalDatabase): Promise<boolean> {
  try {
    const marker = await db.get<{ key: string; value: unknown }>(STORES.SYNC_STATUS, GUIDE_MARKER_KEY)
    if (marker && marker.value === true) return true
    return (await db.count(STORES.PHRASES)) > 0
  } catch (error) {
    console.error('Failed to check guide phrases:', error)
    return false
  }
}

// The records of the guide of all five languages, made at `now`. The texts
// are loaded here, on the guide's first write, not with the page.
async function guideRecords(now: string): Promise<{ groups: Group[]; phrases: Phrase[] }> {
  const { getGuidePhrases } = await import('./guidePhraseTexts')
  const groups: Group[] = []
  const phrases: Phrase[] = []
  for (const guideLocale of GUIDE_LOCALES) {
    const entries = getGuidePhrases(guideLocale)
    const groupIds = new Map<string, string>()
    for (const name of new Set(entries.map((entry) => entry.groupName))) {
      const group: Group = {
        id: generateId(),
        user_id: GUIDE_USER_ID,
        name,
        color: GUIDE_GROUP_COLOR,
        category_id: null,
        sort_order: groupIds.size + 1,
        created_at: now,
        updated_at: now,
      }
      groups.push(group)
      groupIds.set(name, group.id)
    }
    for (const [position, entry] of entries.entries()) {
      phrases.push({
        id: generateId(),
        user_id: GUIDE_USER_ID,
        text: entry.text,
        title: entry.title || null,
        title_color: entry.color ?? null,
        group_id: groupIds.get(entry.groupName) ?? null,
        hotkey: null,
        sort_order: position,
        created_at: now,
        updated_at: now,
      })
    }
  }
  return { groups, phrases }
}

// The guide of all five languages is created whatever the locale; the locale
// only names the run in the diagnostic line.
export async function createGuidePhrases(locale: string = 'zh-CN'): Promise<void> {
  try {
    const db = await getLocalDatabase()
    if (await hasGuidePhrases(db)) {
      console.log('Guide phrases already exist, skipping creation')
      return
    }
    console.log('Creating guide phrases for locale:', locale)
    const { groups, phrases } = await guideRecords(new Date().toISOString())
    // Groups, phrases and marker in one transaction: a start that is killed
    // midway leaves no half guide that the marker would then keep.
    await db.writeStores([STORES.GROUPS, STORES.PHRASES, STORES.SYNC_STATUS], charactersOf([groups, phrases]), (tx) => {
      for (const group of groups) tx.objectStore(STORES.GROUPS).put(group)
      for (const phrase of phrases) tx.objectStore(STORES.PHRASES).put(phrase)
      tx.objectStore(STORES.SYNC_STATUS).put({ key: GUIDE_MARKER_KEY, value: true })
    })
    console.log('Guide phrases created successfully')
  } catch (error) {
    console.error('Failed to create guide phrases:', error)
    throw error
  }
}

export async function clearGuidePhrases(): Promise<void> {
  try {
    const db = await getLocalDatabase()
    // Removals store little more than the keys, which the margin of every
    // write covers.
    await db.writeStores([STORES.PHRASES, STORES.GROUPS, STORES.SYNC_STATUS], 0, (tx) => {
      for (const store of [STORES.PHRASES, STORES.GROUPS]) {
        const objectStore = tx.objectStore(store)
        const keys = objectStore.index('user_id').getAllKeys(GUIDE_USER_ID)
        keys.onsuccess = () => {
          for (const key of keys.result) objectStore.delete(key)
        }
      }
      tx.objectStore(STORES.SYNC_STATUS).delete(GUIDE_MARKER_KEY)
    })
    console.log('Guide phrases cleared successfully')
  } catch (error) {
    console.error('Failed to clear guide phrases:', error)
  }
}
