import { afterEach, describe, expect, it, vi } from 'vitest'
import { reportLocalSaveFailure } from './localSaveFailure'

afterEach(() => vi.restoreAllMocks())

// The engine's words for a write that failed on a full disk (measured) are
// only those of the connection it then closed.
describe('naming the cause of a failed local write', () => {
  it.each<[string, DOMException, string, string]>([
    ['a quota failure', new DOMException('Quota exceeded', 'QuotaExceededError'), 'diskFull', 'the disk is full.'],
    [
      'a connection the engine closed under the write',
      new DOMException('Connection is closing.', 'UnknownError'),
      'unavailable',
      'the disk may be full, or the storage folder cannot be written.',
    ],
    ['another failure', new DOMException('Internal error', 'UnknownError'), 'other', ''],
  ])('%s', (_, error, cause, logged) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const detail = `${error.name}: ${error.message}`
    expect(reportLocalSaveFailure(error)).toEqual({ cause, detail })
    expect(console.error).toHaveBeenCalledWith(`Could not save on this computer:${logged ? ` ${logged}` : ''} ${detail}`)
  })
})
