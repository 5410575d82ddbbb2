// The user's recently picked GIFs in the local database (a guest's in the
// guest database). Picks are written one after another, so two quick picks
// of one GIF find each other's record and keep a single one.
import type { GifItem } from '../api/gifApi'
import { getLocalDatabase, STORES, type RecentGif } from './localDatabase'

let writes: Promise<unknown> = Promise.resolve()

function inTurn<T>(write: () => Promise<T>): Promise<T> {
  const next = writes.then(write, write)
  writes = next.catch(() => undefined)
  return next
}

function isRecentGif(value: unknown): value is RecentGif {
  const record = value as RecentGif
  return typeof record?.id === 'string' && typeof record.gif_id === 'string' && typeof record.gif_url === 'string'
}

function usedTime(record: RecentGif): number {
  const time = Date.parse(record.used_at || record.created_at || '')
  return Number.isNaN(time) ? 0 : time
}

async function userRecords(userId: string | null): Promise<RecentGif[]> {
  const db = await getLocalDatabase(userId)
  const records = userId
    ? await db.getByIndex<unknown>(STORES.RECENT_GIFS, 'user_id', userId)
    : await db.getAll<unknown>(STORES.RECENT_GIFS)
  return records.filter(isRecentGif)
}

/** The user's records, newest use first; unreadable records are skipped. */
export async function loadRecentGifs(userId: string | null): Promise<RecentGif[]> {
  return (await userRecords(userId)).sort((a, b) => usedTime(b) - usedTime(a))
}

/** Records a pick from the service's list: a new record, or the existing one used again. */
export function recordGifPick(userId: string | null, gif: GifItem): Promise<void> {
  return inTurn(async () => {
    const now = new Date().toISOString()
    const existing = (await userRecords(userId)).find((record) => record.gif_id === gif.id)
    const record: RecentGif = existing
      ? { ...existing, used_at: now, updated_at: now }
      : {
          id: crypto.randomUUID(),
          user_id: userId,
          gif_id: gif.id,
          gif_url: gif.images.original.url,
          gif_title: gif.title || '',
          gif_preview_url: gif.images.fixed_width_small.url,
          used_at: now,
          created_at: now,
          updated_at: now,
        }
    await (await getLocalDatabase(userId)).put(STORES.RECENT_GIFS, { ...record })
  })
}

/** Marks a recent record as used now. */
export function touchRecentGif(userId: string | null, record: RecentGif): Promise<void> {
  return inTurn(async () => {
    const now = new Date().toISOString()
    await (await getLocalDatabase(userId)).put(STORES.RECENT_GIFS, { ...record, used_at: now, updated_at: now })
  })
}

export function gifFromRecent(record: RecentGif): GifItem {
  return {
    id: record.gif_id,
    title: record.gif_title ?? '',
    images: { original: { url: record.gif_url }, fixed_width_small: { url: record.gif_preview_url ?? '' } },
  }
}
