// The test chat window (tests/fixtures/delivery) under the image name
// Telegram.exe, so that the host recognises it as a chat program; and the
// X window helpers the end-to-end tests use to move and read windows.
import { spawn, execFileSync } from 'node:child_process'
import { chmodSync, copyFileSync, mkdirSync } from 'node:fs'
import path from 'node:path'
import { defaultBinary } from '../harness.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

export const chatBinary = () =>
  process.env.VELBROOK_TEST_CHAT ||
  path.join(path.dirname(defaultBinary()), '..', '..', 'tests', 'fixtures', 'delivery', 'velbrook_test_chat')

// Starts a copy in `folder`; resolves once it printed its window id.
// `pasteDelayMs`: the window takes in a paste that long after Ctrl+V;
// `maximized`: it opens maximised; `imageName`: the copy's file name (one
// that names no chat program makes it some other program's window).
// The returned chat: id, out (all it printed), waitFor(pattern, ms, from), stop().
export async function startChat(
  folder,
  title,
  { pasteDelayMs = 0, maximized = false, imageName = 'Telegram.exe' } = {},
) {
  const dir = path.join(folder, `chat-${title.replace(/\W/g, '')}`)
  mkdirSync(dir, { recursive: true })
  const image = path.join(dir, imageName)
  copyFileSync(chatBinary(), image)
  chmodSync(image, 0o755)
  const args = [title]
  if (pasteDelayMs > 0) args.push('--paste-delay-ms', String(pasteDelayMs))
  if (maximized) args.push('--maximized')
  const child = spawn(image, args, { stdio: ['ignore', 'pipe', 'pipe'] })
  const chat = { child, out: '', exited: false }
  child.stdout.on('data', (d) => (chat.out += d))
  child.on('exit', () => (chat.exited = true))
  chat.waitFor = async (pattern, ms = 5000, from = 0) => {
    const deadline = Date.now() + ms
    while (Date.now() < deadline) {
      const m = chat.out.slice(from).match(pattern)
      if (m) return m
      await sleep(20)
    }
    throw new Error(`chat window printed no ${pattern} within ${ms} ms; it printed:\n${chat.out.slice(from)}`)
  }
  chat.id = Number((await chat.waitFor(/ready (\d+)/))[1])
  chat.stop = async () => {
    child.kill()
    while (!chat.exited) await sleep(20)
  }
  return chat
}

const xdotool = (...args) => execFileSync('xdotool', args.map(String)).toString().trim()

export const activate = (id) => xdotool('windowactivate', '--sync', id)
export const activeWindow = () => Number(xdotool('getactivewindow'))
export const moveWindow = (id, x, y) => xdotool('windowmove', '--sync', id, x, y)
export const resizeWindow = (id, width, height) => xdotool('windowsize', '--sync', id, width, height)

// The decorations the window manager drew around a window: {left, right, top, bottom}.
function frameExtents(id) {
  const out = execFileSync('xprop', ['-id', String(id), '_NET_FRAME_EXTENTS']).toString()
  const m = out.match(/=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/)
  return m ? { left: +m[1], right: +m[2], top: +m[3], bottom: +m[4] } : { left: 0, right: 0, top: 0, bottom: 0 }
}

// The outer frame of a window, decorations included, as the window manager
// placed it: {x, y, width, height}.
export function frameOf(id) {
  const out = execFileSync('xwininfo', ['-id', String(id)]).toString()
  const value = (label) => Number(out.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1])
  const e = frameExtents(id)
  return {
    x: value('Absolute upper-left X') - e.left,
    y: value('Absolute upper-left Y') - e.top,
    width: value('Width') + e.left + e.right,
    height: value('Height') + e.top + e.bottom,
  }
}

// The visible top-level windows of a process whose title is `name`.
export function windowsOf(pid, name, { onlyVisible = true } = {}) {
  try {
    const args = ['search', ...(onlyVisible ? ['--onlyvisible'] : []), '--pid', pid, '--name', `^${name}$`]
    return xdotool(...args)
      .split('\n')
      .filter(Boolean)
      .map(Number)
  } catch {
    return [] // xdotool search fails when nothing matches
  }
}

// Polls `check` until it returns a truthy value; fails with `what`.
export async function until(check, ms, what) {
  const deadline = Date.now() + ms
  let last
  while (Date.now() < deadline) {
    last = await check()
    if (last) return last
    await sleep(50)
  }
  throw new Error(`${what}: not within ${ms} ms (last: ${JSON.stringify(last)})`)
}

// The window manager's client windows, bottom to top (_NET_CLIENT_LIST_STACKING).
export function stackingOrder() {
  const out = execFileSync('xprop', ['-root', '_NET_CLIENT_LIST_STACKING']).toString()
  return (out.split('#')[1] ?? '')
    .split(',')
    .map((id) => Number.parseInt(id.trim(), 16))
    .filter(Number.isFinite)
}

// A left click of the X pointer at a screen position, as a user's.
export const clickAt = (x, y) => xdotool('mousemove', '--sync', x, y, 'click', 1)
