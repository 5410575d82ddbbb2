import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('./commands', () => ({ getStorageFolderState: vi.fn() }))

import { getStorageFolderState } from './commands'

const folderState = vi.mocked(getStorageFolderState)
const MiB = 1024 * 1024

// The module keeps a failure for space: each case starts from a fresh one.
async function freshModule() {
  vi.resetModules()
  return import('./storageFolder')
}

beforeEach(() => {
  folderState.mockReset()
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

describe('room for a write', () => {
  it.each<[string, number, number, boolean, string | null]>([
    ['a small write with 1 MiB free', 200, 1 * MiB, true, null],
    ['a small write with a few pages free', 200, 16 * 1024, true, 'diskFull'],
    ['a write of 300,000 characters with 1 MiB free', 300_000, 1 * MiB, true, 'diskFull'],
    ['a write of 300,000 characters with 6 MiB free', 300_000, 6 * MiB, true, null],
    ['a write with room in a folder that cannot be written', 200, 6 * MiB, false, 'folderUnwritable'],
  ])('%s', async (_, characters, free, writable, fault) => {
    const { storageRoomFor } = await freshModule()
    folderState.mockResolvedValue({ free_bytes: free, writable })
    expect(await storageRoomFor(characters)).toBe(fault)
  })

  it('is asked of the host for every write, never taken from an earlier answer', async () => {
    const { storageRoomFor } = await freshModule()
    folderState.mockResolvedValueOnce({ free_bytes: 6 * MiB, writable: true })
    folderState.mockResolvedValueOnce({ free_bytes: 0, writable: true })
    expect(await storageRoomFor(10)).toBeNull()
    expect(await storageRoomFor(10)).toBe('diskFull')
    expect(folderState).toHaveBeenCalledTimes(2)
  })

  it('after a write failed for space: full at once, and until the free space has grown well past what it was then', async () => {
    const { storageRoomFor, noteWriteFailedForSpace, ROOM_AFTER_FAILURE_BYTES } = await freshModule()
    // The engine removed what it could not finish: 3 MiB look free.
    folderState.mockResolvedValue({ free_bytes: 3 * MiB, writable: true })
    noteWriteFailedForSpace()
    expect(await storageRoomFor(10)).toBe('diskFull')
    expect(await storageRoomFor(10)).toBe('diskFull')
    // The host cannot answer: still full.
    folderState.mockRejectedValueOnce(new Error('the host is quitting'))
    expect(await storageRoomFor(10)).toBe('diskFull')
    folderState.mockResolvedValue({ free_bytes: 3 * MiB + ROOM_AFTER_FAILURE_BYTES - 1, writable: true })
    expect(await storageRoomFor(10)).toBe('diskFull')
    folderState.mockResolvedValue({ free_bytes: 3 * MiB + ROOM_AFTER_FAILURE_BYTES, writable: true })
    expect(await storageRoomFor(10)).toBeNull()
    // Room again: the rule is the write's own need once more.
    folderState.mockResolvedValue({ free_bytes: 1 * MiB, writable: true })
    expect(await storageRoomFor(10)).toBeNull()
  })
})
