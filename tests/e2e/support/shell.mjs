// The desktop around the host's shell: the XEmbed system tray and the window
// closer of tests/fixtures/x11_shell_helper.c (built here with cc), and the
// host's main window as the X server sees it. Clicks and keys reach the host
// through XTest (xdotool).
import { execFileSync, spawn } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const here = path.dirname(fileURLToPath(import.meta.url))
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

export const x = (...args) => execFileSync(args[0], args.slice(1), { encoding: 'utf8' }).trim()

export async function until(what, predicate, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs
  let last
  while (Date.now() < deadline) {
    try {
      last = await predicate()
      if (last) return last
    } catch (e) {
      last = e.message
    }
    await sleep(100)
  }
  throw new Error(`${what}: not within ${timeoutMs} ms (last: ${JSON.stringify(last)})`)
}

// Builds the helper; returns { path, remove() }.
export function buildShellHelper() {
  const dir = mkdtempSync(path.join(tmpdir(), 'velbrook-shell-helper-'))
  const helper = path.join(dir, 'x11_shell_helper')
  execFileSync('cc', ['-o', helper, path.join(here, '..', '..', 'fixtures', 'x11_shell_helper.c'), '-lX11'])
  return { path: helper, remove: () => rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) }
}

export function geometry(window) {
  const out = x('xdotool', 'getwindowgeometry', '--shell', String(window))
  const v = Object.fromEntries(out.split('\n').map((l) => l.split('=')))
  return { x: Number(v.X), y: Number(v.Y), width: Number(v.WIDTH), height: Number(v.HEIGHT) }
}

// The host's main window: its top-level window titled "Velbrook" (Qt keeps a
// 1x1 helper window of the same title).
export function mainWindow(pid) {
  let ids = []
  try {
    ids = x('xdotool', 'search', '--pid', String(pid), '--name', '^Velbrook$').split('\n').filter(Boolean)
  } catch {
    return null // none yet
  }
  return ids.map(Number).find((id) => geometry(id).width > 1) ?? null
}

export const isViewable = (window) => x('xwininfo', '-id', String(window)).includes('Map State: IsViewable')
export const activeWindow = () => Number(x('xdotool', 'getactivewindow'))

// The system tray of `helper`; resolves once it owns the tray selection.
export async function startTray(helper) {
  const child = spawn(helper, ['tray'], { stdio: ['ignore', 'pipe', 'pipe'] })
  let out = ''
  child.stdout.on('data', (d) => (out += d))
  await until('tray ready', () => out.includes('ready'), 5000)
  return {
    icon: () => until('tray icon docked', () => /docked (0x[0-9a-f]+)/.exec(out)?.[1], 30000),
    stop: () => child.kill('SIGKILL'),
  }
}

// Opens the tray menu with a right click and moves to an item with the keys;
// Return then chooses it.
export async function openTrayMenuAt(icon, keys) {
  x('xdotool', 'mousemove', '--window', icon, '12', '12', 'click', '3')
  await sleep(500)
  x('xdotool', 'key', '--delay', '100', ...keys)
}
export const chooseTrayItem = () => x('xdotool', 'key', 'Return')

export async function chooseFromTrayMenu(icon, keys) {
  await openTrayMenuAt(icon, keys)
  chooseTrayItem()
}
export const MENU_SHOW = ['Down']
export const MENU_HIDE = ['Down', 'Down']
export const MENU_QUIT = ['Up']

// Asks the window manager's way to close `window` (WM_DELETE_WINDOW).
export const closeWindow = (helper, window) => x(helper, 'close', String(window))
