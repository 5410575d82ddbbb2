// The GIF service client: trending and search pages of 20, fetched by the
// page through the service's own fetch library. The base address comes from
// the built-in settings and is applied once at load, so that nothing on the
// page (such as a global the library reads) can redirect it.
import { GiphyFetch, setServerUrl } from '@giphy/js-fetch-api'
import { GIF_API_KEY, GIF_SERVICE_URL } from './config'

export const GIF_PAGE_SIZE = 20

setServerUrl(GIF_SERVICE_URL)

export interface GifItem {
  id: string
  title: string
  images: { original: { url: string }; fixed_width_small: { url: string } }
}

export interface GifPage {
  items: GifItem[]
  /** The total the service reports; null when the answer gives none, which ends paging. */
  totalCount: number | null
}

let client: GiphyFetch | null = null
const gifClient = () => (client ??= new GiphyFetch(GIF_API_KEY))

function isGifItem(value: unknown): value is GifItem {
  const gif = value as GifItem
  return (
    typeof gif?.id === 'string' &&
    typeof gif.images?.original?.url === 'string' &&
    typeof gif.images?.fixed_width_small?.url === 'string'
  )
}

// Only the fields the picker reads are kept, and an answer without a list of
// such items is refused.
function toPage(answer: unknown): GifPage {
  const { data, pagination } = (answer ?? {}) as { data?: unknown; pagination?: { total_count?: unknown } }
  if (!Array.isArray(data) || !data.every(isGifItem)) throw new Error('Malformed GIF answer')
  const total = pagination?.total_count
  return {
    items: data.map((gif) => ({
      id: gif.id,
      title: typeof gif.title === 'string' ? gif.title : '',
      images: {
        original: { url: gif.images.original.url },
        fixed_width_small: { url: gif.images.fixed_width_small.url },
      },
    })),
    totalCount: typeof total === 'number' && Number.isFinite(total) ? total : null,
  }
}

export async function trendingGifs(offset: number): Promise<GifPage> {
  return toPage(await gifClient().trending({ offset, limit: GIF_PAGE_SIZE }))
}

export async function searchGifs(query: string, offset: number): Promise<GifPage> {
  return toPage(await gifClient().search(query, { offset, limit: GIF_PAGE_SIZE }))
}
