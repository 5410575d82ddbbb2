// The host's shell with real processes under Xvfb + openbox: the single
// instance hand-over, the tray's menu and click, closing the only window and
// the window state that comes back at the next start.
//
// The tray is the XEmbed system tray of tests/fixtures/x11_shell_helper.c,
// built here with cc; clicks and keys reach the host through XTest (xdotool).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startHost, runHostToExit, makeHome } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const STATE_DIR = ['.config', 'tw.kestrune.velbrook'];

let helper;
let helperDir;
before(() => {
  helperDir = mkdtempSync(path.join(tmpdir(), 'velbrook-shell-helper-'));
  helper = path.join(helperDir, 'x11_shell_helper');
  execFileSync('cc', ['-o', helper, path.join(here, '..', 'fixtures', 'x11_shell_helper.c'), '-lX11']);
});
after(() => rmSync(helperDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }));

const x = (...args) => execFileSync(args[0], args.slice(1), { encoding: 'utf8' }).trim();

async function until(what, predicate, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await predicate();
      if (last) return last;
    } catch (e) {
      last = e.message;
    }
    await sleep(100);
  }
  throw new Error(`${what}: not within ${timeoutMs} ms (last: ${JSON.stringify(last)})`);
}

function geometry(window) {
  const out = x('xdotool', 'getwindowgeometry', '--shell', String(window));
  const v = Object.fromEntries(out.split('\n').map((l) => l.split('=')));
  return { x: Number(v.X), y: Number(v.Y), width: Number(v.WIDTH), height: Number(v.HEIGHT) };
}

// The host's main window: its top-level window titled "Velbrook" (Qt keeps a
// 1x1 helper window of the same title).
function mainWindow(pid) {
  let ids = [];
  try {
    ids = x('xdotool', 'search', '--pid', String(pid), '--name', '^Velbrook$').split('\n').filter(Boolean);
  } catch {
    return null; // none yet
  }
  return ids.map(Number).find((id) => geometry(id).width > 1) ?? null;
}

const isViewable = (window) => x('xwininfo', '-id', String(window)).includes('Map State: IsViewable');
const activeWindow = () => Number(x('xdotool', 'getactivewindow'));

// The system tray; resolves once it owns the tray selection.
async function startTray() {
  const child = spawn(helper, ['tray'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  await until('tray ready', () => out.includes('ready'), 5000);
  return {
    icon: () => until('tray icon docked', () => /docked (0x[0-9a-f]+)/.exec(out)?.[1], 30000),
    stop: () => child.kill('SIGKILL'),
  };
}

// Opens the tray menu with a right click and picks an item with the keys.
async function chooseFromTrayMenu(icon, keys) {
  x('xdotool', 'mousemove', '--window', icon, '12', '12', 'click', '3');
  await sleep(500);
  x('xdotool', 'key', '--delay', '100', ...keys, 'Return');
}
const MENU_SHOW = ['Down'];
const MENU_HIDE = ['Down', 'Down'];
const MENU_QUIT = ['Up'];

test('a hidden main window comes back from a second start and from a tray click', async (t) => {
  const tray = await startTray();
  t.after(() => tray.stop());
  const host = await startHost();
  t.after(() => host.stop());
  const icon = await tray.icon();
  const main = await until('main window', () => mainWindow(host.pid));
  await until('main window shown', () => isViewable(main));

  await chooseFromTrayMenu(icon, MENU_HIDE);
  await until('hidden by the tray menu', () => !isViewable(main));

  const second = await runHostToExit({ home: host.home, timeoutMs: 20000 });
  assert.equal(second.code, 0, second.stderr);
  assert.doesNotMatch(second.stdout, /App data directory|Import template|Setting up auth/);
  await until('shown by the hand-over', () => isViewable(main));
  await until('focused by the hand-over', () => activeWindow() === main);
  assert.equal(host.exited(), false);
  assert.equal(host.stdout().match(/Setting up auth callback server\.\.\./g).length, 1);

  x('xdotool', 'windowminimize', String(main));
  await until('minimised', () => !isViewable(main));
  x('xdotool', 'mousemove', '--window', icon, '12', '12', 'click', '1');
  await until('restored by a left click', () => isViewable(main));
  x('xdotool', 'key', 'Escape'); // the menu that a left click also opens

  await chooseFromTrayMenu(icon, MENU_HIDE);
  await until('hidden again', () => !isViewable(main));
  await chooseFromTrayMenu(icon, MENU_SHOW);
  await until('shown by the tray menu', () => isViewable(main));
});

test('Quit from the tray ends with 0 even when the window state cannot be written', async (t) => {
  const tray = await startTray();
  t.after(() => tray.stop());
  const home = makeHome();
  t.after(() => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }));
  const stateFile = path.join(home, ...STATE_DIR, '.window-state.json');
  mkdirSync(path.join(stateFile, 'blocker'), { recursive: true }); // a folder where the file belongs
  const host = await startHost({ home });
  t.after(() => host.stop());
  const icon = await tray.icon();

  await chooseFromTrayMenu(icon, MENU_QUIT);
  assert.equal(await host.waitForExit(15000), 0);
  assert.ok(
    host.stderr().includes(`Failed to save window state on quit: cannot write "${stateFile}": `),
    host.stderr(),
  );
});

test('closing the only window saves its state and ends with 0; position and size come back', async (t) => {
  const home = makeHome();
  let first, second;
  // One hook, hosts first: a home removed under a running host fails and would skip the stops.
  t.after(async () => {
    await second?.stop();
    await first?.stop();
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  });
  first = await startHost({ home });
  const main = await until('main window', () => mainWindow(first.pid));
  x('xdotool', 'windowsize', String(main), '420', '700');
  x('xdotool', 'windowmove', String(main), '200', '150');
  await until('moved and resized', () => {
    const g = geometry(main);
    return g.x === 200 && g.y === 150 && g.width === 420 && g.height === 700;
  });

  x(helper, 'close', String(main));
  assert.equal(await first.waitForExit(15000), 0, first.stderr());
  assert.doesNotMatch(first.stderr(), /Failed to save window state/);
  const saved = JSON.parse(readFileSync(path.join(home, ...STATE_DIR, '.window-state.json'), 'utf8'));
  assert.deepEqual(saved, {
    main: {
      width: 420, height: 700, x: 200, y: 150, prev_x: 200, prev_y: 150,
      maximized: false, visible: true, decorated: false, fullscreen: false,
    },
  });

  second = await startHost({ home });
  const again = await until('main window', () => mainWindow(second.pid));
  await until('restored geometry', () => {
    const g = geometry(again);
    return g.x === 200 && g.y === 150 && g.width === 420 && g.height === 700 ? g : null;
  });
});

test('the pages reach the window-state operations', async (t) => {
  const host = await startHost();
  t.after(() => host.stop());
  const stateFile = path.join(host.home, ...STATE_DIR, '.window-state.json');

  assert.deepEqual(await host.invoke('plugin:window-state|filename'), {
    ok: true, value: '.window-state.json', payload: '".window-state.json"',
  });
  // Size and position only: the other parts keep their defaults.
  assert.equal((await host.invoke('plugin:window-state|save_window_state', { flags: 3 })).ok, true);
  const saved = JSON.parse(readFileSync(stateFile, 'utf8')).main;
  assert.equal(saved.decorated, true);
  assert.equal(saved.width, 350);
  assert.equal(saved.height, 800);
  assert.equal((await host.invoke('plugin:window-state|restore_state', { label: 'main', flags: 63 })).ok, true);

  const refusals = [
    ['save_window_state', {}, 'invalid args `flags` for command `save_window_state`: expected an unsigned 32-bit integer'],
    ['save_window_state', { flags: -1 }, 'invalid args `flags` for command `save_window_state`: expected an unsigned 32-bit integer'],
    ['restore_state', { flags: 63 }, 'invalid args `label` for command `restore_state`: expected a string'],
    ['restore_state', { label: 'main', flags: 'all' }, 'invalid args `flags` for command `restore_state`: expected an unsigned 32-bit integer'],
    ['restore_state', { label: 'nowhere', flags: 63 }, 'window not found: nowhere'],
  ];
  for (const [operation, args, error] of refusals)
    assert.deepEqual(
      (await host.invoke(`plugin:window-state|${operation}`, args)).value,
      error,
      `${operation} ${JSON.stringify(args)}`,
    );
});
