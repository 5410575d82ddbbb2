// Writes the built-in guide into the guest database and removes it again when
// a user signs in. The guide exists only locally and only for guests.
import type { Group, Phrase } from '../api/types'
import { getLocalDatabase, STORES, type LocalDatabase } from './localDatabase'
import { GUIDE_LOCALES, getGuidePhrases } from './guidePhraseTexts'

export { GUIDE_PHRASES, getGuidePhrases, type GuidePhrase, type GuideLocale } from './guidePhraseTexts'

export const GUIDE_USER_ID = 'guest-user'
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
    const now = new Date().toISOString()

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
        await db.put(STORES.GROUPS, group)
        groupIds.set(name, group.id)
      }
      for (const [position, entry] of entries.entries()) {
        const phrase: Phrase = {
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
        }
        await db.put(STORES.PHRASES, phrase)
      }
    }

    await db.put(STORES.SYNC_STATUS, { key: GUIDE_MARKER_KEY, value: true })
    console.log('Guide phrases created successfully')
  } catch (error) {
    console.error('Failed to create guide phrases:', error)
    throw error
  }
}

export async function clearGuidePhrases(): Promise<void> {
  try {
    const db = await getLocalDatabase()
    const phrases = await db.getByIndex<Phrase>(STORES.PHRASES, 'user_id', GUIDE_USER_ID)
    if (phrases.length > 0) {
      await db.deleteBatch(
        STORES.PHRASES,
        phrases.map((phrase) => phrase.id),
      )
    }
    const groups = await db.getByIndex<Group>(STORES.GROUPS, 'user_id', GUIDE_USER_ID)
    if (groups.length > 0) {
      await db.deleteBatch(
        STORES.GROUPS,
        groups.map((group) => group.id),
      )
    }
    await db.delete(STORES.SYNC_STATUS, GUIDE_MARKER_KEY)
    console.log('Guide phrases cleared successfully')
  } catch (error) {
    console.error('Failed to clear guide phrases:', error)
  }
}
