import 'fake-indexeddb/auto'
import { describe, expect, it } from 'vitest'
import { getLocalDatabase, STORES } from './localDatabase'
import { PhraseCache } from './phraseCache'

const fresh = async () => {
  const db = await getLocalDatabase(`u-${crypto.randomUUID()}`)
  return { db, cache: new PhraseCache(() => db) }
}
const found = async (cache: PhraseCache, text: string) => (await cache.find(text)).map((phrase) => phrase.id)

describe('PhraseCache', () => {
  it('drops the index when another write of the phrases store ran beside its own', async () => {
    const { db, cache } = await fresh()
    await cache.find('')
    // The replacement says the store ends up empty, but a second transaction
    // stored a phrase meanwhile: the index must not take the replacement.
    await cache.replace(async () => {
      await db.writeStores([STORES.PHRASES], 0, (tx) => tx.objectStore(STORES.PHRASES).clear())
      await db.put(STORES.PHRASES, { id: 'beside', text: 'kiwi' })
    }, [])
    expect(await found(cache, 'kiwi')).toEqual(['beside'])
  })
})
