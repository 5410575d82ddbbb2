import { afterEach, describe, expect, it, vi } from 'vitest'
import { searchGifs, trendingGifs } from './gifApi'
import { GIF_API_KEY, GIF_SERVICE_URL } from './config'

const gif = { id: 'a', title: 'Cat', images: { original: { url: 'o' }, fixed_width_small: { url: 's' } }, extra: 1 }
let call = 0

function answer(body: unknown, status = 200) {
  const fetch = vi.fn(async (_url: string) => new Response(JSON.stringify(body), { status }))
  vi.stubGlobal('fetch', fetch)
  return fetch
}

afterEach(() => vi.unstubAllGlobals())

describe('GIF service client', () => {
  it('asks the configured address with the key, offset and limit', async () => {
    const fetch = answer({ data: [gif], pagination: { total_count: 45 }, meta: { response_id: 'r' } })
    const page = await searchGifs('cat', 20 + call++)
    const url = new URL(String(fetch.mock.calls[0][0]))
    expect(url.href.startsWith(`${GIF_SERVICE_URL}gifs/search?`)).toBe(true)
    expect([
      url.searchParams.get('q'),
      url.searchParams.get('offset'),
      url.searchParams.get('limit'),
      url.searchParams.get('api_key'),
    ]).toEqual(['cat', '20', '20', GIF_API_KEY])
    expect(page).toEqual({ items: [{ id: 'a', title: 'Cat', images: gif.images }], totalCount: 45 })
  })

  it.each([
    ['no response id', { data: [gif], pagination: { total_count: 1 }, meta: {} }, 'error'],
    ['data not a list', { data: {}, meta: { response_id: 'r' } }, 'error'],
    [
      'item without preview',
      { data: [{ id: 'a', images: { original: { url: 'o' } } }], meta: { response_id: 'r' } },
      'error',
    ],
    ['no total count', { data: [gif], meta: { response_id: 'r' } }, null],
    ['total count as text', { data: [gif], pagination: { total_count: '9' }, meta: { response_id: 'r' } }, null],
  ])('%s', async (_, body, outcome) => {
    answer(body)
    const result = trendingGifs(1000 + call++)
    if (outcome === 'error') await expect(result).rejects.toBeTruthy()
    else expect((await result).totalCount).toBe(outcome)
  })

  it('fails on an error status', async () => {
    answer({ message: 'down' }, 500)
    await expect(trendingGifs(2000 + call++)).rejects.toBeTruthy()
  })
})
