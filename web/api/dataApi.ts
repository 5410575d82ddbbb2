// The client of the service's library endpoints. Every operation is one
// request and a fixed unwrapping of the envelope's data; the phrase list is
// read page by page. Nothing here keeps state or catches failures.
import { v4 as uuidv4 } from 'uuid'
import { apiRequest, handleApiResponse } from './client'
import { DEFAULT_COLOR } from './colors'
import { ErrorMessages } from './errorMessages'
import type {
  Category,
  CategoryInput,
  Group,
  GroupInput,
  Member,
  Phrase,
  PhraseInput,
  ReorderPair,
  ShareCode,
  ShareCodeInfo,
  User,
} from './types'

export const PHRASE_PAGE_SIZE = 50

// eslint-disable-next-line @typescript-eslint/no-explicit-any
type Data = any

// Identifiers may come from other members' programs: each one is a single
// path segment, never a path of its own. Encoding keeps "/", "?" and "#" in
// the segment; "." and ".." would still be read as a step within the path,
// and an empty one would name the list, so those are refused.
export function segment(value: string | number): string {
  const text = typeof value === 'number' ? String(value) : value
  if (typeof text !== 'string' || text === '' || text === '.' || text === '..') {
    throw new Error('Invalid identifier')
  }
  return encodeURIComponent(text)
}

async function call<T = Data>(method: string, path: string, body?: unknown): Promise<T> {
  const init = body === undefined ? { method } : { method, body: JSON.stringify(body) }
  return handleApiResponse<T>(await apiRequest(path, init))
}

function listOf<T>(data: Data, field: string): T[] {
  const list = data?.[field]
  return Array.isArray(list) ? (list as T[]) : []
}

// The record of a create or update answer: the identifier first, then every
// field the service sends (its own id wins).
function withId<T>(id: string, data: Data, field: string): T {
  const record = data && typeof data === 'object' && field in data ? data[field] : data
  return { id, ...(record ?? {}) } as T
}

// The same records, by identifier, in the same order.
function sameRecords(page: { id: unknown }[], previous: { id: unknown }[]): boolean {
  return page.length === previous.length && page.every((record, i) => record?.id === previous[i]?.id)
}

function orders(pairs: ReorderPair[]) {
  return { orders: pairs.map((pair) => ({ id: pair.id, sort_order: pair.sort_order })) }
}

export const categoryApi = {
  async getAll(): Promise<Category[]> {
    return listOf<Category>(await call('GET', '/categories'), 'categories')
  },
  async create(input: CategoryInput): Promise<Category> {
    const id = uuidv4()
    const data = await call('POST', '/categories', { id, name: input.name, color: input.color || DEFAULT_COLOR })
    return withId<Category>(id, data, 'category')
  },
  async update(id: string, input: Partial<CategoryInput>): Promise<Category> {
    const data = await call('PUT', `/categories/${segment(id)}`, { name: input.name, color: input.color })
    return withId<Category>(id, data, 'category')
  },
  async delete(id: string): Promise<Data> {
    return call('DELETE', `/categories/${segment(id)}`)
  },
  async reorder(pairs: ReorderPair[]): Promise<Data> {
    return call('PUT', '/categories/reorder', orders(pairs))
  },
  async getMembers(categoryId: string): Promise<Member[]> {
    return listOf<Member>(await call('GET', `/categories/${segment(categoryId)}/members`), 'members')
  },
  async updateMemberRole(categoryId: string, userId: string, role: string): Promise<Data> {
    return call('PUT', `/categories/${segment(categoryId)}/members/${segment(userId)}/role`, { role })
  },
  async removeMember(categoryId: string, userId: string): Promise<Data> {
    return call('DELETE', `/categories/${segment(categoryId)}/members/${segment(userId)}`)
  },
  async transferOwnership(categoryId: string, newOwnerId: string): Promise<Data> {
    return call('POST', `/categories/${segment(categoryId)}/transfer-ownership`, { newOwnerId })
  },
}

export const groupApi = {
  async getAll(): Promise<Group[]> {
    return listOf<Group>(await call('GET', '/groups'), 'groups')
  },
  async getByCategory(categoryId: string): Promise<Group[]> {
    return listOf<Group>(await call('GET', `/groups?category_id=${encodeURIComponent(categoryId)}`), 'groups')
  },
  async create(input: GroupInput): Promise<Group> {
    const id = uuidv4()
    const data = await call('POST', '/groups', {
      id,
      name: input.name,
      color: input.color || DEFAULT_COLOR,
      category_id: input.category_id || null,
    })
    return withId<Group>(id, data, 'group')
  },
  async update(id: string, input: Partial<GroupInput>): Promise<Group> {
    const data = await call('PUT', `/groups/${segment(id)}`, {
      name: input.name,
      color: input.color,
      category_id: input.category_id,
    })
    return withId<Group>(id, data, 'group')
  },
  async delete(id: string): Promise<Data> {
    return call('DELETE', `/groups/${segment(id)}`)
  },
  async reorder(pairs: ReorderPair[]): Promise<Data> {
    return call('PUT', '/groups/reorder', orders(pairs))
  },
}

export const phraseApi = {
  // Pages of 50 until the service's total is reached (or, without a total,
  // until a page holds fewer than 50). A page that delivers nothing ends the
  // listing, so a total that overstates the phrases cannot loop for ever; a
  // page that repeats the one before (a service that ignores the page
  // number) fails it, since the rest of the listing would never come.
  async getAll(): Promise<Phrase[]> {
    const collected: Phrase[] = []
    let previous: Phrase[] = []
    for (let page = 1; ; page++) {
      const data = await call('GET', `/phrases?page=${page}&limit=${PHRASE_PAGE_SIZE}`)
      const phrases = listOf<Phrase>(data, 'phrases')
      if (phrases.length === 0) return collected
      if (sameRecords(phrases, previous)) throw new Error(ErrorMessages.apiInvalidResponse())
      collected.push(...phrases)
      previous = phrases
      const more = data?.pagination
        ? collected.length < (Number(data.pagination.total) || 0)
        : phrases.length === PHRASE_PAGE_SIZE
      if (!more) return collected
    }
  },
  async getByGroup(groupId: string): Promise<Phrase[]> {
    return listOf<Phrase>(await call('GET', `/phrases?group_id=${encodeURIComponent(groupId)}`), 'phrases')
  },
  async create(input: PhraseInput): Promise<Phrase> {
    const id = uuidv4()
    const data = await call('POST', '/phrases', {
      id,
      text: input.text,
      title: input.title || null,
      title_color: input.title_color || null,
      group_id: input.group_id,
      hotkey: input.hotkey || null,
    })
    return withId<Phrase>(id, data, 'phrase')
  },
  async update(id: string, input: Partial<PhraseInput>): Promise<Phrase> {
    const data = await call('PUT', `/phrases/${segment(id)}`, {
      text: input.text,
      title: input.title,
      title_color: input.title_color,
      group_id: input.group_id,
      hotkey: input.hotkey,
    })
    return withId<Phrase>(id, data, 'phrase')
  },
  async delete(id: string): Promise<Data> {
    return call('DELETE', `/phrases/${segment(id)}`)
  },
  async move(id: string, targetGroupId: string): Promise<Phrase> {
    return call('PUT', `/phrases/${segment(id)}/move`, { target_group_id: targetGroupId })
  },
  async copy(id: string, targetGroupId: string): Promise<Phrase> {
    return call('POST', `/phrases/${segment(id)}/copy`, { target_group_id: targetGroupId })
  },
  async reorder(pairs: ReorderPair[]): Promise<Data> {
    return call('PUT', '/phrases/reorder', orders(pairs))
  },
  async search(text: string): Promise<Phrase[]> {
    return listOf<Phrase>(await call('GET', `/phrases/search?q=${encodeURIComponent(text)}`), 'results')
  },
}

export const shareApi = {
  async createShareCode(categoryId: string): Promise<ShareCode> {
    return call('POST', `/categories/${segment(categoryId)}/share-code`)
  },
  async getShareCode(categoryId: string): Promise<ShareCode> {
    return call('GET', `/categories/${segment(categoryId)}/share-code`)
  },
  async verifyShareCode(code: string): Promise<ShareCodeInfo> {
    return call('POST', '/categories/share-code/verify', { code })
  },
  async joinByShareCode(code: string): Promise<Data> {
    return call('POST', '/categories/join', { code })
  },
}

export const searchApi = {
  async global(text: string): Promise<Data[]> {
    return listOf(await call('GET', `/search/global?q=${encodeURIComponent(text)}`), 'results')
  },
}

export const userApi = {
  async clearData(): Promise<Data> {
    return call('DELETE', '/auth/clear-data')
  },
  async updateProfile(fields: Partial<User>): Promise<User> {
    const data = await call('PUT', '/auth/profile', fields)
    return (data && typeof data === 'object' && 'user' in data ? data.user : data) as User
  },
}
