import { afterEach, describe, expect, it, vi } from 'vitest'
import { getStorageFolderState, type StorageFolderState } from '../host/commands'
import { reportLocalSaveFailure } from './localSaveFailure'

vi.mock('../host/commands', () => ({ getStorageFolderState: vi.fn() }))

afterEach(() => vi.restoreAllMocks())

const roomy: StorageFolderState = { free_bytes: 500 * 1024 * 1024, writable: true }
const closed = new DOMException('Connection is closing.', 'UnknownError')
const internal = new DOMException('Internal error', 'UnknownError')

// The engine's words for a write that failed on a full disk (measured) are
// only those of the connection it then closed: the storage folder's state
// names the cause then.
describe('naming the cause of a failed local write', () => {
  it.each<[string, DOMException, StorageFolderState | Error, string, string]>([
    [
      'a quota failure',
      new DOMException('Quota exceeded', 'QuotaExceededError'),
      roomy,
      'diskFull',
      'the disk is full.',
    ],
    ['a closed connection on a full disk', closed, { free_bytes: 0, writable: true }, 'diskFull', 'the disk is full.'],
    [
      'a closed connection with a few pages left',
      closed,
      { free_bytes: 16 * 1024, writable: false },
      'diskFull',
      'the disk is full.',
    ],
    // Room for a small write: the closed connection alone does not say why
    // (a commit that failed under the engine says so, see localDatabase).
    [
      'a closed connection with a few megabytes left',
      closed,
      { free_bytes: 3 * 1024 * 1024, writable: true },
      'unavailable',
      'the disk may be full, or the storage folder cannot be written.',
    ],
    [
      'a closed connection in a read-only folder',
      closed,
      { free_bytes: roomy.free_bytes, writable: false },
      'folderUnwritable',
      'its storage folder cannot be written.',
    ],
    [
      'a closed connection with room and a writable folder',
      closed,
      roomy,
      'unavailable',
      'the disk may be full, or the storage folder cannot be written.',
    ],
    [
      'a closed connection the host cannot look into',
      closed,
      new Error('The host bridge is not available'),
      'unavailable',
      'the disk may be full, or the storage folder cannot be written.',
    ],
    ['another failure on a full disk', internal, { free_bytes: 0, writable: true }, 'diskFull', 'the disk is full.'],
    ['another failure', internal, roomy, 'other', ''],
  ])('%s', async (_, error, folder, cause, logged) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    if (folder instanceof Error) vi.mocked(getStorageFolderState).mockRejectedValue(folder)
    else vi.mocked(getStorageFolderState).mockResolvedValue(folder)
    const detail = `${error.name}: ${error.message}`
    expect(await reportLocalSaveFailure(error)).toEqual({ cause, detail })
    expect(console.error).toHaveBeenCalledWith(
      `Could not save on this computer:${logged ? ` ${logged}` : ''} ${detail}`,
    )
  })
})
