import { afterEach, describe, expect, it, vi } from 'vitest'
import { reportLocalSaveFailure } from './localSaveFailure'

afterEach(() => vi.restoreAllMocks())

// The engine's words for a write that failed on a full disk are often only
// those of the connection it then closed; the space it still sees decides.
describe('naming the cause of a failed local write', () => {
  it.each<[string, DOMException, { quota: number; usage: number } | null, string]>([
    ['a quota failure', new DOMException('Quota exceeded', 'QuotaExceededError'), null, 'diskFull'],
    ['a closed connection with no space left', new DOMException('Connection is closing.', 'UnknownError'), { quota: 5_000, usage: 5_000 }, 'diskFull'],
    ['a closed connection with space left', new DOMException('Connection is closing.', 'InvalidStateError'), { quota: 50e6, usage: 1e6 }, 'unavailable'],
    ['another failure with space left', new DOMException('Internal error', 'UnknownError'), { quota: 50e6, usage: 1e6 }, 'other'],
  ])('%s', async (_, error, space, cause) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const estimate = space ? vi.fn(async () => space) : vi.fn(async () => Promise.reject(new Error('no estimate')))
    vi.stubGlobal('navigator', { ...navigator, storage: { estimate } })
    expect(await reportLocalSaveFailure(error)).toEqual({ cause, detail: `${error.name}: ${error.message}` })
    vi.unstubAllGlobals()
  })
})
