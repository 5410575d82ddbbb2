// Input that the X server itself delivers (XTest, through xdotool): global
// hotkeys, which the host grabs at the X server, and keys in other programs'
// windows. Runs on the DISPLAY of the test.
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'

const run = promisify(execFile)
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// A show/hide press within 200 ms after the page's last toggle ended is taken
// as that toggle's key. The page ends a toggle when the answer to its last
// window request (the hide, or the focus after a show) arrives, which on a
// busy machine comes well after the X server shows the change: a press meant
// as a new toggle waits this long past the change it sees.
export const PAST_TOGGLE_GUARD_MS = 1000

// "Ctrl+Shift+S" -> "ctrl+shift+s" in xdotool's key names.
export function xdotoolKeys(combination) {
  const names = { Ctrl: 'ctrl', Control: 'ctrl', Shift: 'shift', Alt: 'alt', Meta: 'super' }
  return combination
    .split('+')
    .map((part) => names[part] ?? (part.length === 1 ? part.toLowerCase() : part))
    .join('+')
}

export async function xdotool(...args) {
  const { stdout } = await run('xdotool', args, { env: process.env })
  return stdout.trim()
}

// Presses the combination, holds it `holdMs` ms (the X server repeats a held
// key's press), then releases it.
export async function pressGlobalKey(combination, { holdMs = 50 } = {}) {
  const keys = xdotoolKeys(combination)
  await xdotool('keydown', keys)
  await sleep(holdMs)
  await xdotool('keyup', keys)
}
