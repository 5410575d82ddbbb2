// What the GIF picker tells the user about a page that did not load: the
// service out of reach, its refusal of the key, any other failing answer, or
// an answer that was no page of GIFs. The status goes to the log only.
import { FetchError } from '@giphy/js-fetch-api'

export interface GifFailure {
  key: string
}

// The fetch library's mark of a 200 answer that is no real service answer.
const SYNTHETIC_ANSWER = 'synthetic response'

export function gifFailure(error: unknown): GifFailure {
  if (!(error instanceof FetchError)) return { key: 'giphy.loadingFailed' }
  // The library gives status 0 when no answer came at all.
  if (error.status === 0)
    return { key: error.message === SYNTHETIC_ANSWER ? 'giphy.loadingFailed' : 'giphy.unreachable' }
  if (error.status === 401 || error.status === 403) return { key: 'giphy.keyRefused' }
  return { key: 'giphy.serviceFailed' }
}
