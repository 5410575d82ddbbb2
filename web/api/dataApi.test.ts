import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'

import './hostServiceModules.testkit'

import { startFakeService, type FakeService, type SignedIn } from '../../tests/fixtures/fake-service/server.mjs'
import { categoryApi, groupApi, phraseApi, searchApi, shareApi, userApi } from './dataApi'
import { answer, hostHttp, routeToFakeService, secrets } from './fakeHostServices.testkit'
import { forgetAccessToken, setAccessToken } from './tokens'

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/

let service: FakeService
let me: SignedIn

beforeAll(async () => {
  service = await startFakeService()
})
afterAll(async () => {
  await service.stop()
})
beforeEach(() => {
  secrets.clear()
  // Each test is a page of its own: no token copy kept from the one before.
  forgetAccessToken()
  localStorage.setItem('language', 'en')
  service.clearFaults()
  service.setPagination('total')
  service.library.createShape = 'wrapped'
  routeToFakeService(service)
  me = service.signIn({ email: `u-${crypto.randomUUID()}@example.test` })
  secrets.set('access_token', me.access_token)
  service.clearRequests()
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  vi.restoreAllMocks()
  hostHttp.handler = null
})

const phrasePages = () => service.requestsTo('GET', '/phrases').map((r) => r.query.page)

describe('phrase paging', () => {
  function seedPhrases(count: number) {
    const groupId = crypto.randomUUID()
    service.library.seed(me.user.id, {
      groups: [{ id: groupId, name: 'G' }],
      phrases: Array.from({ length: count }, (_, i) => ({ text: `p${i}`, group_id: groupId })),
    })
  }

  it.each([
    ['a total of 120', 120, 'total' as const, ['1', '2', '3'], 120],
    ['a total of 50', 50, 'total' as const, ['1'], 50],
    ['no pagination and a full first page', 70, 'none' as const, ['1', '2'], 70],
    ['no pagination and exactly 100 phrases', 100, 'none' as const, ['1', '2', '3'], 100],
    ['a total of 0 whatever page 1 holds', 60, 0, ['1'], 50],
    ['a total above what the service delivers', 60, 500, ['1', '2', '3'], 60],
    ['a total far above what exists', 60, 1_000_000_000, ['1', '2', '3'], 60],
    ['a total of 120 and a second page that comes back empty', 50, 120, ['1', '2'], 50],
  ])('with %s (%i phrases, pagination %j) asks for pages %j', async (_label, count, mode, pages, received) => {
    seedPhrases(count)
    service.setPagination(mode)
    const phrases = await phraseApi.getAll()
    expect(phrasePages()).toEqual(pages)
    expect(service.requestsTo('GET', '/phrases').every((r) => r.query.limit === '50')).toBe(true)
    expect(phrases).toHaveLength(received)
    expect(phrases.map((p) => p.text)).toEqual(Array.from({ length: received }, (_, i) => `p${i}`))
  })

  it.each([
    ['with a total', (page: unknown[]) => ({ phrases: page, pagination: { page: 1, limit: 50, total: 500 } })],
    ['without pagination', (page: unknown[]) => ({ phrases: page })],
  ])('fails at the second page of a service that ignores the page number, %s', async (_label, data) => {
    const first = Array.from({ length: 50 }, (_, i) => ({ id: `p${i}`, text: `p${i}` }))
    const pages: string[] = []
    hostHttp.handler = async (url) => {
      pages.push(new URL(url).searchParams.get('page') ?? '')
      return answer(200, { success: true, data: data(first) })
    }
    await expect(phraseApi.getAll()).rejects.toThrow(new Error('Invalid response format'))
    expect(pages).toEqual(['1', '2'])
  })

  it('fails as a whole when one page fails', async () => {
    seedPhrases(120)
    service.addFault({
      method: 'GET',
      path: '/phrases',
      query: { page: 2 },
      status: 500,
      body: { success: false, message: 'page lost' },
    })
    await expect(phraseApi.getAll()).rejects.toThrow('page lost')
  })
})

describe('creating records', () => {
  it('sends a new version-4 identifier and the default colour, and answers the service record', async () => {
    const category = await categoryApi.create({ name: 'Work', color: '' })
    const [sent] = service.requestsTo('POST', '/categories')
    expect(sent.body).toEqual({ id: expect.stringMatching(UUID_V4), name: 'Work', color: '#3b82f6' })
    expect(category).toMatchObject({ id: sent.body.id, name: 'Work', color: '#3b82f6', source: 'owned' })
  })

  it.each([
    ['wrapped', (id: string, record: { id: string }) => expect(record.id).toBe(id)],
    ['bare', (id: string, record: { id: string }) => expect(record.id).toBe(id)],
    ['ownId', (id: string, record: { id: string }) => expect(record.id).not.toBe(id)],
  ] as const)('takes the record of a %s answer, the service identifier winning', async (shape, check) => {
    service.library.createShape = shape
    const group = await groupApi.create({ name: 'G', color: '#112233' })
    const [sent] = service.requestsTo('POST', '/groups')
    expect(sent.body).toEqual({ id: sent.body.id, name: 'G', color: '#112233', category_id: null })
    check(sent.body.id, group)
    expect(group).toMatchObject({ name: 'G', color: '#112233', category_id: null })
    expect(service.library.groups.has(group.id)).toBe(true)
  })

  it('sends a phrase without title, title colour or hotkey as nulls', async () => {
    const groupId = crypto.randomUUID()
    service.library.seed(me.user.id, { groups: [{ id: groupId, name: 'G' }] })
    await phraseApi.create({ text: 'hello', title: '', group_id: groupId })
    const [sent] = service.requestsTo('POST', '/phrases')
    expect(sent.body).toEqual({
      id: expect.stringMatching(UUID_V4),
      text: 'hello',
      title: null,
      title_color: null,
      group_id: groupId,
      hotkey: null,
    })
  })

  it('update sends only the named fields the input holds', async () => {
    const created = await categoryApi.create({ name: 'A' })
    const updated = await categoryApi.update(created.id, { name: '' })
    const [sent] = service.requestsTo('PUT', /^\/categories\//)
    expect(sent.body).toEqual({ name: '' })
    expect(updated).toMatchObject({ id: created.id, name: '' })
  })
})

describe('lists', () => {
  it.each([
    ['categories', () => categoryApi.getAll(), '/categories'],
    ['groups', () => groupApi.getAll(), '/groups'],
    ['members', () => categoryApi.getMembers('c1'), '/categories/c1/members'],
    ['search results', () => phraseApi.search('x'), '/phrases/search'],
    ['global search results', () => searchApi.global('x'), '/search/global'],
  ])('gives an empty list when the answer has no %s', async (_label, run, path) => {
    service.addFault({ path, status: 200, body: { success: true, data: {} } })
    expect(await run()).toEqual([])
  })

  it('sends reorder pairs as orders in the given order', async () => {
    await phraseApi.reorder([
      { id: 'b', sort_order: 1 },
      { id: 'a', sort_order: 2 },
    ])
    expect(service.requestsTo('PUT', '/phrases/reorder')[0].body).toEqual({
      orders: [
        { id: 'b', sort_order: 1 },
        { id: 'a', sort_order: 2 },
      ],
    })
  })
})

describe('addresses', () => {
  it('encodes search text', async () => {
    await phraseApi.search('tea & cake?')
    await searchApi.global('a b')
    expect(service.requests.map((r) => r.rawPath)).toEqual([
      '/api/phrases/search?q=tea%20%26%20cake%3F',
      '/api/search/global?q=a%20b',
    ])
  })

  it('keeps an identifier in its own path segment', async () => {
    await expect(categoryApi.delete('x/../../auth/clear-data')).rejects.toThrow('Category not found')
    await expect(groupApi.getByCategory('a&b=c')).resolves.toEqual([])
    expect(service.requests.map((r) => r.rawPath)).toEqual([
      '/api/categories/x%2F..%2F..%2Fauth%2Fclear-data',
      '/api/groups?category_id=a%26b%3Dc',
    ])
  })

  it.each(['', '.', '..'])('refuses the identifier %j without sending anything', async (id) => {
    await expect(phraseApi.delete(id)).rejects.toThrow('Invalid identifier')
    await expect(categoryApi.removeMember('c1', id)).rejects.toThrow('Invalid identifier')
    expect(service.requests).toEqual([])
  })
})

describe('sharing and members', () => {
  it('creates, reads, verifies and joins with a share code; roles govern the rights', async () => {
    const category = await categoryApi.create({ name: 'Team' })
    const code = await shareApi.createShareCode(category.id)
    expect(code.code).toMatch(/^[A-Z0-9]{8}$/)
    expect(await shareApi.getShareCode(category.id)).toEqual(code)
    expect(service.requestsTo('POST', `/categories/${category.id}/share-code`)[0].body).toBeUndefined()

    const other = service.signIn({ email: `o-${crypto.randomUUID()}@example.test` })
    await setAccessToken(other.access_token)
    expect(await shareApi.verifyShareCode(code.code)).toMatchObject({ category_name: 'Team' })
    await shareApi.joinByShareCode(code.code)
    expect(await categoryApi.getAll()).toEqual([
      expect.objectContaining({ id: category.id, source: 'shared', role: 'viewer' }),
    ])
    await expect(groupApi.create({ name: 'G', category_id: category.id })).rejects.toThrow('Permission denied')

    await setAccessToken(me.access_token)
    await categoryApi.updateMemberRole(category.id, other.user.id, 'editor')
    expect((await categoryApi.getMembers(category.id)).map((m) => [m.user_id, m.role])).toEqual([
      [me.user.id, 'creator'],
      [other.user.id, 'editor'],
    ])
    await categoryApi.removeMember(category.id, other.user.id)
    expect(await categoryApi.getMembers(category.id)).toHaveLength(1)
  })

  it('hands a missing share code over as the service message', async () => {
    const category = await categoryApi.create({ name: 'Lonely' })
    await expect(shareApi.getShareCode(category.id)).rejects.toThrow('Share code not found for this category')
  })

  it.each([
    [false, undefined],
    [true, 'creator'],
  ])('owned categories with the role switch %s carry role %s', async (withRole, role) => {
    service.library.ownedWithRole = withRole
    const category = await categoryApi.create({ name: 'Mine' })
    const listed = (await categoryApi.getAll()).find((c) => c.id === category.id)
    service.library.ownedWithRole = false
    expect([listed?.source, listed?.role]).toEqual(['owned', role])
  })
})

describe('userApi', () => {
  it('updateProfile answers the user record; clearData the service answer', async () => {
    expect(await userApi.updateProfile({ display_name: 'New Name' })).toMatchObject({
      id: me.user.id,
      display_name: 'New Name',
    })
    service.library.generate(me.user.id, { categories: 1, groupsPerCategory: 1, phrasesPerGroup: 2 })
    expect(await userApi.clearData()).toEqual({ deleted: { categories: 1, groups: 1, phrases: 2 } })
    expect(await categoryApi.getAll()).toEqual([])
  })
})
