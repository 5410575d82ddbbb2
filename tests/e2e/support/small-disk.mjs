// A 64 MB file system mounted over a test folder, and filling it to its last
// byte. Mounting needs root (scripts/test-session runs the tests as root
// where it can).
import { execFileSync } from 'node:child_process'
import { rmSync, statSync, truncateSync } from 'node:fs'
import path from 'node:path'

// Mounts the file system over `dir`: '' when mounted, else why not.
export function tryMount(dir) {
  if (process.getuid?.() !== 0) return 'the tests do not run as root'
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=64m', 'tmpfs', dir], { stdio: 'pipe' })
    return ''
  } catch (error) {
    return `mount refused: ${String(error.stderr ?? error.message).trim()}`
  }
}

export const freeBytes = (dir) =>
  Number(execFileSync('df', ['--output=avail', '-B1', dir], { encoding: 'utf8' }).split('\n')[1])

const FILLERS = [
  ['filler-1', '1M'],
  ['filler-2', '4k'],
  ['filler-3', '512'],
]

// Fills the file system to zero free bytes: big blocks first, then pages.
// Answers the bytes left free.
export function fill(dir) {
  for (const [name, bs] of FILLERS) {
    try {
      execFileSync('dd', ['if=/dev/zero', `of=${path.join(dir, name)}`, `bs=${bs}`], { stdio: 'pipe' })
    } catch {
      // ends with "No space left on device", as meant
    }
  }
  return freeBytes(dir)
}

// Fills the file system, then gives back `bytes` (whole pages of the first
// filler): a write larger than that runs out of room part of the way.
// Answers the bytes left free.
export function fillLeaving(dir, bytes) {
  fill(dir)
  const filler = path.join(dir, FILLERS[0][0])
  const page = 4096
  truncateSync(filler, statSync(filler).size - Math.ceil(bytes / page) * page)
  return freeBytes(dir)
}

export function freeSpace(dir) {
  for (const [name] of FILLERS) rmSync(path.join(dir, name), { force: true })
}
