import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('./commands', () => ({ getStorageFolderState: vi.fn() }))

import { getStorageFolderState } from './commands'
import { roomNeededFor } from './storageFolder'

const folderState = vi.mocked(getStorageFolderState)
// Room for a small write, or a byte less.
const FULL = { free_bytes: roomNeededFor(0) - 1, writable: true }
const ROOM = { free_bytes: roomNeededFor(0), writable: true }

// The module keeps what the host said last: each case starts from a fresh one.
async function freshModules() {
  vi.resetModules()
  const writes = await import('./localStorageWrites')
  const folder = await import('./storageFolder')
  return { ...writes, ...folder }
}

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  folderState.mockReset()
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('local-storage writes', () => {
  it('go straight to local storage while the host has not said the disk is full', async () => {
    const { writeLocal, removeLocal, readLocal } = await freshModules()
    localStorage.setItem('gone', 'x')
    writeLocal('theme', 'dark')
    removeLocal('gone')
    expect(localStorage.getItem('theme')).toBe('dark')
    expect(localStorage.getItem('gone')).toBeNull()
    expect(readLocal('theme')).toBe('dark')
    expect(folderState).not.toHaveBeenCalled()
  })

  it('wait while the disk is full, are read back, and are written once a look finds room', async () => {
    const { writeLocal, removeLocal, readLocal, storageFolderFault, onLocalWriteWaiting, ROOM_LOOK_INTERVAL_MS } =
      await freshModules()
    const told = vi.fn()
    onLocalWriteWaiting(told)
    localStorage.setItem('theme', 'light')
    localStorage.setItem('stale', 'true')
    folderState.mockResolvedValue(FULL)
    expect(await storageFolderFault()).toBe('diskFull')

    writeLocal('theme', 'dark')
    writeLocal('locale', 'ja')
    writeLocal('locale', 'ko')
    removeLocal('stale')
    expect(localStorage.getItem('theme')).toBe('light')
    expect(localStorage.getItem('locale')).toBeNull()
    expect(localStorage.getItem('stale')).toBe('true')
    expect([readLocal('theme'), readLocal('locale'), readLocal('stale')]).toEqual(['dark', 'ko', null])
    // Told once, however many writes wait.
    expect(told).toHaveBeenCalledTimes(1)

    // Still full at the next look: nothing written, looked at again.
    await vi.advanceTimersByTimeAsync(ROOM_LOOK_INTERVAL_MS)
    expect(folderState).toHaveBeenCalledTimes(2)
    expect(localStorage.getItem('theme')).toBe('light')

    folderState.mockResolvedValue(ROOM)
    await vi.advanceTimersByTimeAsync(ROOM_LOOK_INTERVAL_MS)
    expect(folderState).toHaveBeenCalledTimes(3)
    expect([localStorage.getItem('theme'), localStorage.getItem('locale'), localStorage.getItem('stale')]).toEqual([
      'dark',
      'ko',
      null,
    ])
    // With room, no further look and writes go straight through again.
    await vi.advanceTimersByTimeAsync(5 * ROOM_LOOK_INTERVAL_MS)
    expect(folderState).toHaveBeenCalledTimes(3)
    expect(vi.getTimerCount()).toBe(0)
    writeLocal('theme', 'light')
    expect(localStorage.getItem('theme')).toBe('light')
  })

  it('keep waiting while the host does not answer, and are written by the answer of any other look', async () => {
    const { writeLocal, storageFolderFault, ROOM_LOOK_INTERVAL_MS } = await freshModules()
    folderState.mockResolvedValue(FULL)
    await storageFolderFault()
    writeLocal('theme', 'dark')
    folderState.mockRejectedValue(new Error('the host is quitting'))
    await vi.advanceTimersByTimeAsync(3 * ROOM_LOOK_INTERVAL_MS)
    expect(folderState).toHaveBeenCalledTimes(4)
    expect(localStorage.getItem('theme')).toBeNull()

    // A look made elsewhere (the local database's) finds room first.
    folderState.mockResolvedValue(ROOM)
    expect(await storageFolderFault()).toBeNull()
    expect(localStorage.getItem('theme')).toBe('dark')
    expect(vi.getTimerCount()).toBe(0)
  })

  it('an unwritable folder with room holds nothing: only a full disk makes writes wait', async () => {
    const { writeLocal, storageFolderFault } = await freshModules()
    folderState.mockResolvedValue({ free_bytes: ROOM.free_bytes * 4, writable: false })
    expect(await storageFolderFault()).toBe('folderUnwritable')
    writeLocal('theme', 'dark')
    expect(localStorage.getItem('theme')).toBe('dark')
    expect(vi.getTimerCount()).toBe(0)
  })
})
