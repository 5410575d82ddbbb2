// The host's shell with real processes under Xvfb + openbox: the single
// instance hand-over, the tray's menu and click, closing the only window and
// the window state that comes back at the next start.
//
// The tray is the XEmbed system tray of tests/fixtures/x11_shell_helper.c,
// built here with cc; clicks and keys reach the host through XTest (xdotool).
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, readFileSync, rmSync } from 'node:fs'
import path from 'node:path'
import { startHost, runHostToExit, makeHome, removeHomeAfter } from './harness.mjs'
import {
  MENU_HIDE,
  MENU_QUIT,
  MENU_SHOW,
  activeWindow,
  buildShellHelper,
  chooseFromTrayMenu,
  geometry,
  isViewable,
  mainWindow,
  startTray as startTrayOf,
  until,
  x,
} from './support/shell.mjs'

const STATE_DIR = ['.config', 'tw.kestrune.velbrook']

let helper
let built
before(() => {
  built = buildShellHelper()
  helper = built.path
})
after(() => built?.remove())

const startTray = () => startTrayOf(helper)

test('a hidden main window comes back from a second start and from a tray click', async (t) => {
  const tray = await startTray()
  t.after(() => tray.stop())
  const host = await startHost()
  t.after(() => host.stop())
  const icon = await tray.icon()
  const main = await until('main window', () => mainWindow(host.pid))
  await until('main window shown', () => isViewable(main))

  await chooseFromTrayMenu(icon, MENU_HIDE)
  await until('hidden by the tray menu', () => !isViewable(main))

  const second = await runHostToExit({ home: host.home, timeoutMs: 20000 })
  assert.equal(second.code, 0, second.stderr)
  assert.doesNotMatch(second.stdout, /App data directory|Import template|Setting up auth/)
  await until('shown by the hand-over', () => isViewable(main))
  await until('focused by the hand-over', () => activeWindow() === main)
  assert.equal(host.exited(), false)
  assert.equal(host.stdout().match(/Setting up auth callback server\.\.\./g).length, 1)

  x('xdotool', 'windowminimize', String(main))
  await until('minimised', () => !isViewable(main))
  x('xdotool', 'mousemove', '--window', icon, '12', '12', 'click', '1')
  await until('restored by a left click', () => isViewable(main))
  x('xdotool', 'key', 'Escape') // the menu that a left click also opens

  await chooseFromTrayMenu(icon, MENU_HIDE)
  await until('hidden again', () => !isViewable(main))
  await chooseFromTrayMenu(icon, MENU_SHOW)
  await until('shown by the tray menu', () => isViewable(main))
})

test('Quit from the tray ends with 0 even when the window state cannot be written', async (t) => {
  const tray = await startTray()
  t.after(() => tray.stop())
  const home = makeHome()
  removeHomeAfter(t, home)
  const stateFile = path.join(home, ...STATE_DIR, '.window-state.json')
  mkdirSync(path.join(stateFile, 'blocker'), { recursive: true }) // a folder where the file belongs
  const host = await startHost({ home })
  t.after(() => host.stop())
  const icon = await tray.icon()

  await chooseFromTrayMenu(icon, MENU_QUIT)
  assert.equal(await host.waitForExit(15000), 0)
  assert.ok(host.stderr().includes(`Failed to save window state on quit: cannot write "${stateFile}": `), host.stderr())
})

test('closing the only window saves its state and ends with 0; position and size come back', async (t) => {
  const home = makeHome()
  let first, second
  // One hook, hosts first: a home removed under a running host fails and would skip the stops.
  t.after(async () => {
    await second?.stop()
    await first?.stop()
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })
  first = await startHost({ home })
  const main = await until('main window', () => mainWindow(first.pid))
  x('xdotool', 'windowsize', String(main), '420', '700')
  x('xdotool', 'windowmove', String(main), '200', '150')
  await until('moved and resized', () => {
    const g = geometry(main)
    return g.x === 200 && g.y === 150 && g.width === 420 && g.height === 700
  })

  x(helper, 'close', String(main))
  assert.equal(await first.waitForExit(15000), 0, first.stderr())
  assert.doesNotMatch(first.stderr(), /Failed to save window state/)
  const saved = JSON.parse(readFileSync(path.join(home, ...STATE_DIR, '.window-state.json'), 'utf8'))
  assert.deepEqual(saved, {
    main: {
      width: 420,
      height: 700,
      x: 200,
      y: 150,
      prev_x: 200,
      prev_y: 150,
      maximized: false,
      visible: true,
      decorated: false,
      fullscreen: false,
    },
  })

  second = await startHost({ home })
  const again = await until('main window', () => mainWindow(second.pid))
  await until('restored geometry', () => {
    const g = geometry(again)
    return g.x === 200 && g.y === 150 && g.width === 420 && g.height === 700 ? g : null
  })
})

test('the pages reach the window-state operations', async (t) => {
  const host = await startHost()
  t.after(() => host.stop())
  const stateFile = path.join(host.home, ...STATE_DIR, '.window-state.json')

  assert.deepEqual(await host.invoke('plugin:window-state|filename'), {
    ok: true,
    value: '.window-state.json',
    payload: '".window-state.json"',
  })
  // Size and position only: the other parts keep their defaults.
  assert.equal((await host.invoke('plugin:window-state|save_window_state', { flags: 3 })).ok, true)
  const saved = JSON.parse(readFileSync(stateFile, 'utf8')).main
  assert.equal(saved.decorated, true)
  assert.equal(saved.width, 350)
  assert.equal(saved.height, 800)
  assert.equal((await host.invoke('plugin:window-state|restore_state', { label: 'main', flags: 63 })).ok, true)

  const refusals = [
    [
      'save_window_state',
      {},
      'invalid args `flags` for command `save_window_state`: command save_window_state missing required key flags',
    ],
    [
      'save_window_state',
      { flags: -1 },
      'invalid args `flags` for command `save_window_state`: invalid value: integer `-1`, expected u32',
    ],
    [
      'save_window_state',
      { flags: 4294967296 },
      'invalid args `flags` for command `save_window_state`: invalid value: integer `4294967296`, expected u32',
    ],
    [
      'restore_state',
      { flags: 63 },
      'invalid args `label` for command `restore_state`: command restore_state missing required key label',
    ],
    [
      'restore_state',
      { label: 'main', flags: 'all' },
      'invalid args `flags` for command `restore_state`: invalid type: string "all", expected u32',
    ],
    ['restore_state', { label: 'nowhere', flags: 63 }, 'window not found: nowhere'],
  ]
  for (const [operation, args, error] of refusals)
    assert.deepEqual(
      (await host.invoke(`plugin:window-state|${operation}`, args)).value,
      error,
      `${operation} ${JSON.stringify(args)}`,
    )
})
