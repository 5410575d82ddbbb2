import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Group, Phrase } from '../api/types'
import {
  clearGuidePhrases,
  createGuidePhrases,
  GUIDE_MARKER_KEY,
  hasGuidePhrases,
  withGuideFirst,
} from './guidePhrases'
import { getGuidePhrases } from './guidePhraseTexts'
import { getLocalDatabase, STORES } from './localDatabase'

const LOCALES = ['zh-CN', 'en', 'zh-TW', 'ko', 'ja']
const GROUP_NAMES = ['操作指南（简体）', 'User Guide', '操作指南（繁體）', '사용 가이드', '操作ガイド']
const ROW_COLORS = [
  null,
  null,
  null,
  null,
  '#00D084',
  '#3B82F6',
  '#9900EF',
  '#FCB900',
  '#EB144C',
  '#0693E3',
  '#7BDCB5',
  '#FF6900',
  '#F78DA7',
]

const guest = () => getLocalDatabase()

let log: ReturnType<typeof vi.spyOn>
beforeEach(async () => {
  log = vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
  await (await guest()).clearAll()
})
afterEach(() => {
  vi.restoreAllMocks()
})

describe('getGuidePhrases', () => {
  it.each(LOCALES.map((locale, i) => [locale, GROUP_NAMES[i]]))(
    '%s: thirteen rows of group %s, titles only from row 5, the row colours of every locale',
    (locale, groupName) => {
      const list = getGuidePhrases(locale)
      expect(list).toHaveLength(13)
      expect(list.map((entry) => entry.color)).toEqual(ROW_COLORS)
      expect(new Set(list.map((entry) => entry.groupName))).toEqual(new Set([groupName]))
      list.forEach((entry, row) => {
        expect(entry.text).not.toBe('')
        expect(entry.title === '').toBe(row < 4)
      })
    },
  )

  it('uses nine palette colours, all but #ABB8C3', () => {
    const colors = new Set(
      getGuidePhrases('en')
        .map((entry) => entry.color)
        .filter(Boolean),
    )
    expect(colors.size).toBe(9)
    expect(colors.has('#ABB8C3')).toBe(false)
  })

  it('gives the zh-CN list for an unknown locale and by default, fresh on every call', () => {
    expect(getGuidePhrases('fr')).toEqual(getGuidePhrases('zh-CN'))
    expect(getGuidePhrases()).toEqual(getGuidePhrases('zh-CN'))
    const first = getGuidePhrases('en')
    first[0].text = 'changed'
    expect(getGuidePhrases('en')[0].text).toBe('Email Registration · Login · Password Recovery')
  })

  it('holds the texts the guide must show', () => {
    const en = getGuidePhrases('en')
    expect(en[1].text).toBe('Click "+" to preset phrases, supports hotkey settings')
    expect(en[7].text).toBe(
      'Support uploading images, videos, documents and other files for quick sending\nLeft-click file — copy to clipboard\nDouble-click file — quick send',
    )
    expect(en[11].title).toBe('AI Smart Reply')
    expect(getGuidePhrases('zh-CN')[1].text).toBe('点击"+"进行话术预设，支持快捷键设置')
    expect(getGuidePhrases('ko')[1].text).toBe('"+" 클릭하여 문구 미리 설정, 단축키 설정 지원')
  })
})

describe('createGuidePhrases', () => {
  it.each(['zh-CN', 'en', 'ko', 'fr'])('with %s writes the guide of all five locales', async (locale) => {
    await createGuidePhrases(locale)
    const db = await guest()
    const groups = await db.getAll<Group>(STORES.GROUPS)
    const phrases = await db.getAll<Phrase>(STORES.PHRASES)
    expect(groups.map((group) => group.name).sort()).toEqual([...GROUP_NAMES].sort())
    expect(phrases).toHaveLength(65)
    expect(log).toHaveBeenCalledWith('Creating guide phrases for locale:', locale)
    expect(await db.get(STORES.SYNC_STATUS, GUIDE_MARKER_KEY)).toEqual({ key: GUIDE_MARKER_KEY, value: true })
  })

  it('builds each locale as one group of its thirteen phrases in list order', async () => {
    await createGuidePhrases('en')
    const db = await guest()
    const groups = await db.getAll<Group>(STORES.GROUPS)
    const stamp = groups[0].created_at
    for (const group of groups) {
      expect(group).toMatchObject({ user_id: 'guest-user', color: '#6366f1', category_id: null, sort_order: 1 })
      expect(group.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
      expect([group.created_at, group.updated_at]).toEqual([stamp, stamp])
    }
    // Every locale has exactly one group whose phrases are its list.
    for (const locale of LOCALES) {
      const entries = getGuidePhrases(locale)
      const candidates = groups.filter((group) => group.name === entries[0].groupName)
      const matching = []
      for (const group of candidates) {
        const phrases = (await db.getByIndex<Phrase>(STORES.PHRASES, 'group_id', group.id)).sort(
          (a, b) => a.sort_order - b.sort_order,
        )
        if (phrases[0].text === entries[0].text) matching.push(phrases)
      }
      expect(matching).toHaveLength(1)
      const phrases = matching[0]
      expect(phrases.map((phrase) => phrase.text)).toEqual(entries.map((entry) => entry.text))
      expect(phrases.map((phrase) => phrase.sort_order)).toEqual([...Array(13).keys()])
      expect(phrases.map((phrase) => phrase.title)).toEqual(entries.map((entry) => entry.title || null))
      expect(phrases.map((phrase) => phrase.title_color)).toEqual(ROW_COLORS)
      for (const phrase of phrases) {
        expect(phrase).toMatchObject({ user_id: 'guest-user', hotkey: null, created_at: stamp, updated_at: stamp })
      }
    }
  })

  it('creates nothing on a second run', async () => {
    await createGuidePhrases('en')
    const db = await guest()
    const before = (await db.getAll<Phrase>(STORES.PHRASES)).map((phrase) => phrase.id)
    await createGuidePhrases('en')
    expect(log).toHaveBeenCalledWith('Guide phrases already exist, skipping creation')
    expect((await db.getAll<Phrase>(STORES.PHRASES)).map((phrase) => phrase.id)).toEqual(before)
    expect(await db.count(STORES.GROUPS)).toBe(5)
  })

  it('skips a guest database that holds phrases but no marker', async () => {
    const db = await guest()
    await db.put(STORES.PHRASES, { id: 'own', text: 'mine' })
    expect(await hasGuidePhrases(db)).toBe(true)
    await createGuidePhrases()
    expect(await db.count(STORES.PHRASES)).toBe(1)
    expect(await db.count(STORES.GROUPS)).toBe(0)
  })

  // A half-written guide would keep its marker (or its phrases) and never be
  // completed; a failed write leaves nothing, so the next start writes it whole.
  it('writes groups, phrases and marker together or not at all', async () => {
    const db = await guest()
    const putRecord = IDBObjectStore.prototype.put
    let puts = 0
    vi.spyOn(IDBObjectStore.prototype, 'put').mockImplementation(function (this: IDBObjectStore, value, key) {
      if (this.name === STORES.PHRASES && ++puts === 40) throw new DOMException('disk full', 'UnknownError')
      return putRecord.call(this, value, key)
    })
    await expect(createGuidePhrases('en')).rejects.toBeTruthy()
    vi.mocked(IDBObjectStore.prototype.put).mockRestore()
    for (const store of [STORES.GROUPS, STORES.PHRASES, STORES.SYNC_STATUS]) expect(await db.count(store)).toBe(0)
    await createGuidePhrases('en')
    expect(await db.count(STORES.GROUPS)).toBe(5)
    expect(await db.count(STORES.PHRASES)).toBe(65)
  })

  it('counts a marker that is not true as absent', async () => {
    const db = await guest()
    await db.put(STORES.SYNC_STATUS, { key: GUIDE_MARKER_KEY, value: 'yes' })
    expect(await hasGuidePhrases(db)).toBe(false)
  })
})

describe('clearGuidePhrases', () => {
  it('removes the guide and its marker and nothing else', async () => {
    await createGuidePhrases('en')
    const db = await guest()
    await db.put(STORES.RECENT_GIFS, { id: 'gif', user_id: null })
    await db.put(STORES.PHRASES, { id: 'other', user_id: 'someone', group_id: 'g' })
    await db.put(STORES.GROUPS, { id: 'other-group', user_id: 'someone' })

    await clearGuidePhrases()

    expect((await db.getAll(STORES.PHRASES)).map((phrase) => phrase.id)).toEqual(['other'])
    expect((await db.getAll(STORES.GROUPS)).map((group) => group.id)).toEqual(['other-group'])
    expect(await db.get(STORES.SYNC_STATUS, GUIDE_MARKER_KEY)).toBeUndefined()
    expect(await db.count(STORES.RECENT_GIFS)).toBe(1)
    expect(log).toHaveBeenCalledWith('Guide phrases cleared successfully')
  })

  it('lets the next start as guest create the guide again', async () => {
    await createGuidePhrases('en')
    await clearGuidePhrases()
    await createGuidePhrases('en')
    expect(await (await guest()).count(STORES.PHRASES)).toBe(65)
  })
})

describe('withGuideFirst', () => {
  // zh-CN and zh-TW name their groups alike: the first phrase tells them apart.
  it.each(LOCALES.map((locale, i) => [locale, GROUP_NAMES[i]]))(
    '%s puts its own group (%s) first and keeps the other four in their order',
    async (locale) => {
      await createGuidePhrases()
      const db = await guest()
      const groups = await db.getAll<Group>(STORES.GROUPS)
      const phrases = await db.getAll<Phrase>(STORES.PHRASES)
      const ordered = withGuideFirst(groups, phrases, locale)
      const firstPhrase = phrases
        .filter((p) => p.group_id === ordered[0].id)
        .sort((a, b) => a.sort_order - b.sort_order)[0]
      expect(firstPhrase.text).toBe(getGuidePhrases(locale)[0].text)
      expect(ordered.slice(1)).toEqual(groups.filter((g) => g.id !== ordered[0].id))
    },
  )

  it('leaves a list without the guide, or with its group first already, as it is', async () => {
    const own = [{ id: 'mine', name: 'Mine', user_id: 'u', color: '', category_id: null, sort_order: 1 }] as Group[]
    expect(withGuideFirst(own, [], 'en')).toBe(own)
    await createGuidePhrases()
    const db = await guest()
    const phrases = await db.getAll<Phrase>(STORES.PHRASES)
    const once = withGuideFirst(await db.getAll<Group>(STORES.GROUPS), phrases, 'ko')
    expect(withGuideFirst(once, phrases, 'ko')).toBe(once)
  })
})
