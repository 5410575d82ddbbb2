// Runs inside the host's page: writes a large library into a user's local
// cache the way a sync does, all of it in one category, so that the phrase
// page shows every phrase at once.
import type { Category, Group, Phrase } from '../../web/api/types'
import { getSyncService } from '../../web/db/syncService'

export interface SeedOptions {
  userId: string
  groups: number
  phrases: number
}

const WORDS = [
  'customer',
  'delivery',
  'invoice',
  'thanks',
  'refund',
  'schedule',
  'meeting',
  'address',
  'warranty',
  'discount',
]
const RIGHTS = { canView: true, canEdit: true, canDelete: true }

export async function seedPhraseLibrary({ userId, groups, phrases }: SeedOptions): Promise<string> {
  const category: Category = { id: crypto.randomUUID(), name: 'Bench', color: '', sort_order: 1, source: 'owned' }
  const groupList: Group[] = Array.from({ length: groups }, (_, g) => ({
    id: crypto.randomUUID(),
    name: `Group ${g + 1}`,
    color: '',
    category_id: category.id,
    sort_order: g + 1,
    permissions: RIGHTS,
  }))
  const phraseList: Phrase[] = Array.from({ length: phrases }, (_, p) => ({
    id: crypto.randomUUID(),
    text: `Hello, this is phrase number ${p + 1} about the ${WORDS[p % WORDS.length]}.${p % 25 === 0 ? `\nfile:///tmp/attachment-${p}.png` : ''}`,
    title: p % 3 === 0 ? null : `Title ${p + 1}`,
    title_color: null,
    group_id: groupList[p % groups].id,
    hotkey: null,
    sort_order: Math.floor(p / groups) + 1,
    permissions: RIGHTS,
  }))
  const service = await getSyncService(userId)
  await service.updateLocalCache({ categories: [category], groups: groupList, phrases: phraseList })
  return category.id
}
