// Small pieces shared by the benchmarks that measure pages in the host's web
// engine: command-line numbers, summaries, and the in-page wait for a painted
// frame.

import { existsSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..')

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms))

// The number after `--name` on the command line, else `fallback`.
export function numberArgument(name, fallback) {
  const index = process.argv.indexOf(`--${name}`)
  return index > 0 ? Number(process.argv[index + 1]) : fallback
}

// The CMake build folder to measure: `--build DIR`, else build/release when
// it exists, else build/debug.
export function buildFolder() {
  const index = process.argv.indexOf('--build')
  if (index > 0) return path.resolve(process.argv[index + 1])
  return [path.join(repo, 'build', 'release'), path.join(repo, 'build', 'debug')].find((folder) => existsSync(folder))
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}

export const round1 = (value) => Math.round(value * 10) / 10

export const summary = (values) => ({
  medianMs: round1(median(values)),
  worstMs: round1(Math.max(...values)),
  bestMs: round1(Math.min(...values)),
})

// Page script: `window.__benchPaint(condition)` resolves with performance.now()
// once the first frame that shows the condition has been painted. The
// condition is checked at once and then in each frame's callbacks, which run
// before that frame's layout and paint; a task queued from a frame callback
// runs after the frame is painted and committed.
export const PAINT_HELPER = `
window.__benchPaint = (condition) =>
  new Promise((resolve) => {
    const afterPaint = () => setTimeout(() => resolve(performance.now()))
    if (condition()) return requestAnimationFrame(afterPaint)
    const check = () => (condition() ? afterPaint() : requestAnimationFrame(check))
    requestAnimationFrame(check)
  })
`
