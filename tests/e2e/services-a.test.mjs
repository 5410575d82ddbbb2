// The page-facing services of the real host, called through the pages' own
// web/host modules: windows, events, files and their scope, dialogs (driven
// with xdotool), opener and shell (a stand-in xdg-open records what the
// system was asked to open), autostart, OS and application information, and
// the capability's refusals.
import { describe, test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { callHost, loadHostModules } from './support/host-modules.mjs'
import { fakeOpener } from './support/recording-opener.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 15000 }).trim()

async function until(check, what, timeoutMs = 5000) {
  const deadline = Date.now() + timeoutMs
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`)
    await sleep(50)
  }
}

// Answers the dialog titled `title` with `key` once it is shown and active,
// pressing again while it stays open (a busy machine may map it before its
// input field takes the focus).
async function answerDialog(title, key) {
  const shown = () => {
    try {
      return xdotool('search', '--onlyvisible', '--name', `^${title}$`).split('\n')[0]
    } catch {
      return null // xdotool exits 1 when nothing matches
    }
  }
  const id = xdotool('search', '--sync', '--onlyvisible', '--name', `^${title}$`).split('\n')[0]
  for (let attempt = 0; attempt < 10 && shown(); attempt++) {
    if (attempt > 0) await sleep(300 * attempt)
    try {
      xdotool('windowactivate', '--sync', id)
    } catch {
      break // closed meanwhile
    }
    xdotool('key', '--clearmodifiers', key)
    await sleep(200)
  }
  assert.equal(shown(), null, `the dialog "${title}" is still open`)
}

describe('page services of the main window', () => {
  let host
  let opener
  const call = (expression, options) => callHost(host, expression, options)
  const appData = () => path.join(host.home, '.config', 'tw.kestrune.velbrook')

  before(async () => {
    const home = makeHome()
    opener = fakeOpener(home)
    host = await startHost({ home, env: { PATH: `${opener.bin}:${process.env.PATH}` } })
    await loadHostModules(host)
  })
  after(async () => {
    await host?.stop()
    if (host) execFileSync('rm', ['-rf', host.home])
  })

  test('the capability refuses what it does not grant, before the service runs', async () => {
    const refused = [
      ['h.processApi.relaunch()', 'plugin:process|restart'],
      ['h.processApi.exit(0)', 'plugin:process|exit'],
    ]
    for (const [expression, name] of refused)
      assert.deepEqual(await call(expression), { ok: false, error: `Command ${name} not allowed by ACL` }, expression)
    // Services that exist but grant pages nothing.
    for (const name of [
      'plugin:clipboard-manager|read_text',
      'plugin:clipboard-manager|write_text',
      'plugin:machine-uid|get_machine_uid',
    ]) {
      const reply = await host.invoke(name, { text: 'x' })
      assert.deepEqual([reply.ok, reply.value], [false, `Command ${name} not allowed by ACL`])
    }
    assert.equal(host.exited(), false)
  })

  // The pages no longer wrap these services; the host still offers them.
  test('application and operating-system information', async () => {
    const ask = async (name, args) => {
      const { ok, value } = await host.invoke(name, args)
      return { ok, value }
    }
    assert.deepEqual(await call('h.app.getVersion()'), { ok: true, value: '1.0.0' })
    assert.deepEqual(await ask('plugin:app|name'), { ok: true, value: 'Velbrook' })
    assert.deepEqual(await ask('plugin:app|identifier'), { ok: true, value: 'tw.kestrune.velbrook' })
    const os = {}
    for (const operation of ['os_type', 'family', 'platform', 'exe_extension', 'arch', 'version']) {
      const reply = await ask(`plugin:os|${operation}`)
      assert.equal(reply.ok, true, operation)
      os[operation] = reply.value
    }
    assert.deepEqual([os.os_type, os.family, os.platform, os.exe_extension], ['linux', 'unix', 'linux', ''])
    assert.equal(os.arch, { x64: 'x86_64', arm64: 'aarch64' }[process.arch] ?? os.arch)
    assert.ok(os.version.length > 0)
    assert.deepEqual(await ask('plugin:path|resolve_directory', { directory: 'app_data' }), {
      ok: true,
      value: appData(),
    })
    assert.deepEqual(await ask('plugin:path|join', { paths: ['/a/b', '../c', 'd.json'] }), {
      ok: true,
      value: '/a/c/d.json',
    })
  })

  test('events: listen until unlisten, emit to all, emit to one window', async () => {
    const run = await call(`(async () => {
      const got = [];
      const stop = await h.event.listen('services-a://ping', (e) => got.push(e.payload));
      await h.event.emit('services-a://ping', { n: 1 });
      await h.event.emitTo('main', 'services-a://ping', { n: 2 });
      await h.event.emitTo('toolbar', 'services-a://ping', { n: 3 });
      await new Promise((r) => setTimeout(r, 200));
      stop();
      await h.event.emit('services-a://ping', { n: 4 });
      await new Promise((r) => setTimeout(r, 200));
      return got;
    })()`)
    assert.deepEqual(run, { ok: true, value: [{ n: 1 }, { n: 2 }] })
    const bad = await call(`h.event.emit('bad name!', 1)`)
    assert.deepEqual(bad, { ok: false, error: 'invalid args `event` for command `emit`: expected a valid event name' })
  })

  describe('the own window', () => {
    // The main window's X window; looked up afresh, as Qt may replace it after a hide.
    const mainXid = () =>
      xdotool('search', '--sync', '--onlyvisible', '--pid', String(host.pid), '--name', '^Velbrook$').split('\n')[0]
    const netState = () => execFileSync('xprop', ['-id', mainXid(), '_NET_WM_STATE'], { encoding: 'utf8' })

    test('getters describe the frameless main window', async () => {
      const r = await call(`(async () => {
        const w = h.window.getCurrentWindow();
        return { label: w.label, title: await w.title(), visible: await w.isVisible(), decorated: await w.isDecorated(),
                 maximizable: await w.isMaximizable(), size: await w.innerSize(), scale: await w.scaleFactor(),
                 monitor: await w.currentMonitor(), monitors: (await w.availableMonitors()).length }
      })()`)
      assert.equal(r.ok, true, r.error)
      assert.deepEqual(
        { ...r.value, size: undefined, monitor: undefined },
        {
          label: 'main',
          title: 'Velbrook',
          visible: true,
          decorated: false,
          maximizable: false,
          scale: 1,
          monitors: 1,
          size: undefined,
          monitor: undefined,
        },
      )
      assert.ok(r.value.size.width >= 350 && r.value.size.height >= 600, JSON.stringify(r.value.size))
      assert.deepEqual(r.value.monitor.size, { width: 1280, height: 900 })
    })

    test('always on top reaches the window manager and reads back', async () => {
      assert.deepEqual(await call('h.window.getCurrentWindow().setAlwaysOnTop(true)'), { ok: true, value: null })
      assert.deepEqual(await call('h.window.getCurrentWindow().isAlwaysOnTop()'), { ok: true, value: true })
      await until(() => netState().includes('_NET_WM_STATE_ABOVE'), '_NET_WM_STATE_ABOVE')
      assert.deepEqual(await call('h.window.getCurrentWindow().isVisible()'), { ok: true, value: true })
      await call('h.window.getCurrentWindow().setAlwaysOnTop(false)')
      assert.deepEqual(await call('h.window.getCurrentWindow().isAlwaysOnTop()'), { ok: true, value: false })
      await until(() => !netState().includes('_NET_WM_STATE_ABOVE'), 'always-on-top to end')
      const bad = await host.invoke('plugin:window|set_always_on_top', { value: 'yes' })
      assert.deepEqual(
        [bad.ok, bad.value],
        [false, 'invalid args `value` for command `set_always_on_top`: invalid type: string "yes", expected a boolean'],
      )
    })

    test('minimise, unminimise, hide, show, focus', async () => {
      const w = 'h.window.getCurrentWindow()'
      await call(`${w}.minimize()`)
      await until(async () => (await call(`${w}.isMinimized()`)).value === true, 'minimised')
      await call(`${w}.unminimize()`)
      await until(async () => (await call(`${w}.isMinimized()`)).value === false, 'unminimised')
      await call(`${w}.hide()`)
      assert.deepEqual(await call(`${w}.isVisible()`), { ok: true, value: false })
      await call(`${w}.show()`)
      assert.deepEqual(await call(`${w}.isVisible()`), { ok: true, value: true })
      assert.deepEqual(await call(`${w}.setFocus()`), { ok: true, value: null })
      await until(() => xdotool('getactivewindow') === mainXid(), 'the main window to be active')
    })

    test('a page may not name another window', async () => {
      const r = await host.invoke('plugin:window|hide', { label: 'toolbar' })
      assert.deepEqual(
        [r.ok, r.value],
        [false, 'invalid args `label` for command `hide`: a page may act only on its own window'],
      )
      assert.deepEqual(await call('h.window.getCurrentWindow().isVisible()'), { ok: true, value: true })
    })

    test('a drag region moves the frameless window while the button is down', async () => {
      // A strip on top of the page that the modules make a drag handle.
      await host.evaluate(`(() => {
        const bar = document.createElement('div');
        bar.id = 'services-a-bar';
        bar.setAttribute('data-drag-region', '');
        bar.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:40px;z-index:99999';
        bar.addEventListener('mousedown', () => { window.__servicesAPresses = (window.__servicesAPresses ?? 0) + 1; });
        document.body.appendChild(bar);
        window.__hostModules.window.enableDragRegions();
        return true;
      })()`)
      const refused = await call('h.window.getCurrentWindow().startDragging()')
      assert.deepEqual(refused, { ok: false, error: 'Failed to start dragging: the left mouse button is not pressed' })

      const before = (await call('h.window.getCurrentWindow().outerPosition()')).value
      xdotool('mousemove', '--window', mainXid(), '150', '20')
      xdotool('mousedown', '1')
      // The page sees the press, then its start_dragging call reaches the host.
      await until(() => host.evaluate('window.__servicesAPresses'), 'the page to see the press')
      await sleep(500)
      xdotool('mousemove_relative', '--', '60', '40')
      await sleep(200)
      xdotool('mousemove_relative', '--', '60', '40')
      await sleep(400)
      xdotool('mouseup', '1')
      const after = await until(async () => {
        const p = (await call('h.window.getCurrentWindow().outerPosition()')).value
        return p.x !== before.x || p.y !== before.y ? p : null
      }, 'the window to move')
      assert.deepEqual([after.x - before.x, after.y - before.y], [120, 80])
    })
  })

  describe('files', () => {
    test('whole files in the program folders: text, bytes, folders', async () => {
      const r = await call(`(async () => {
        const o = { baseDir: 'app_data' };
        await h.fs.mkdir('exports/deep', { ...o, recursive: true });
        await h.fs.writeTextFile('exports/deep/a.json', '{"ü":1}', o);
        await h.fs.writeTextFile('exports/deep/a.json', '\\n', { ...o, append: true });
        const bytes = new Uint8Array(300).map((_, i) => i % 256);
        await h.fs.writeFile('exports/b.bin', bytes, o);
        const back = await h.fs.readFile('exports/b.bin', o);
        return {
          text: await h.fs.readTextFile('exports/deep/a.json', o),
          same: back.length === 300 && back.every((b, i) => b === i % 256),
          entries: await h.fs.readDir('exports', o),
          exists: await h.fs.exists('exports/b.bin', o),
          missing: await h.fs.exists('exports/none', o),
        };
      })()`)
      assert.equal(r.ok, true, r.error)
      assert.deepEqual(r.value, {
        text: '{"ü":1}\n',
        same: true,
        entries: [
          { name: 'b.bin', isDirectory: false, isFile: true, isSymlink: false },
          { name: 'deep', isDirectory: true, isFile: false, isSymlink: false },
        ],
        exists: true,
        missing: false,
      })
      assert.equal(readFileSync(path.join(appData(), 'exports/deep/a.json'), 'utf8'), '{"ü":1}\n')
      const absolute = path.join(host.home, '.local/share/tw.kestrune.velbrook/logs/velbrook.log')
      assert.deepEqual(await call(`h.fs.exists(${JSON.stringify(absolute)})`), { ok: true, value: true })
      assert.deepEqual(await call(`h.fs.remove('exports', { baseDir: 'app_data', recursive: true })`), {
        ok: true,
        value: null,
      })
      assert.equal(existsSync(path.join(appData(), 'exports')), false)
    })

    test('a path outside the scope is refused and nothing is touched', async () => {
      const outside = path.join(host.home, 'outside')
      mkdirSync(outside, { recursive: true })
      writeFileSync(path.join(outside, 'keep.txt'), 'keep')
      mkdirSync(appData(), { recursive: true })
      symlinkSync(outside, path.join(appData(), 'link-out'))
      const cases = [
        ['readTextFile', '/etc/hostname', ''],
        ['writeTextFile', path.join(outside, 'new.txt'), ", 'x'"],
        ['writeTextFile', path.join(outside, 'keep.txt'), ", 'overwritten'"],
        ['remove', path.join(outside, 'keep.txt'), ''],
        ['mkdir', path.join(outside, 'made'), ''],
        ['readDir', outside, ''],
        ['exists', path.join(outside, 'keep.txt'), ''],
        ['writeTextFile', path.join(appData(), 'link-out', 'new.txt'), ", 'x'"],
        ['readTextFile', path.join(appData(), 'link-out', 'keep.txt'), ''],
        ['readTextFile', path.join(appData(), '..', '..', 'outside', 'keep.txt'), ''],
        ['writeTextFile', path.join(host.home, '.config', 'tw.kestrune.velbrook-other', 'x'), ", 'x'"],
      ]
      for (const [op, p, extra] of cases)
        assert.deepEqual(
          await call(`h.fs.${op}(${JSON.stringify(p)}${extra})`),
          { ok: false, error: `forbidden path: ${p}` },
          `${op} ${p}`,
        )
      const relative = await call(`h.fs.readTextFile('../../outside/keep.txt', { baseDir: 'app_data' })`)
      assert.deepEqual(relative, { ok: false, error: 'forbidden path: ../../outside/keep.txt' })
      assert.equal(readFileSync(path.join(outside, 'keep.txt'), 'utf8'), 'keep')
      for (const name of ['new.txt', 'made']) assert.equal(existsSync(path.join(outside, name)), false, name)
    })

    test('malformed arguments are refused with the key named', async () => {
      const cases = [
        [
          {},
          'plugin:fs|read_text_file',
          'invalid args `path` for command `read_text_file`: command read_text_file missing required key path',
        ],
        [
          { path: 'a.txt' },
          'plugin:fs|read_text_file',
          'invalid args `path` for command `read_text_file`: expected an absolute path',
        ],
        [
          { path: 'a', base_dir: 'home' },
          'plugin:fs|exists',
          'invalid args `base_dir` for command `exists`: expected one of app_config, app_data, app_local_data, app_cache, app_log',
        ],
        [
          { path: 'a', base_dir: 'app_data', data: 'not base64!' },
          'plugin:fs|write_file',
          'invalid args `data` for command `write_file`: expected the bytes as standard Base64 text',
        ],
        [
          { path: 'a', base_dir: 'app_data', contents: 5 },
          'plugin:fs|write_text_file',
          'invalid args `contents` for command `write_text_file`: invalid type: integer `5`, expected a string',
        ],
        [
          { path: 'a', base_dir: 'app_data', recursive: 'yes' },
          'plugin:fs|mkdir',
          'invalid args `recursive` for command `mkdir`: invalid type: string "yes", expected a boolean',
        ],
        [
          { path: 17 },
          'plugin:fs|remove',
          'invalid args `path` for command `remove`: invalid type: integer `17`, expected a string',
        ],
      ]
      for (const [args, name, error] of cases) {
        const r = await host.invoke(name, args)
        assert.deepEqual([r.ok, r.value], [false, error], name)
      }
      assert.equal(existsSync(path.join(appData(), 'a')), false)
    })
  })

  describe('dialogs', () => {
    test('a saved and an opened path join the file scope', async () => {
      const target = path.join(host.home, 'Velbrook-backup_20250131_090507')
      const saved = `${target}.json`
      assert.deepEqual(await call(`h.fs.writeTextFile(${JSON.stringify(saved)}, '{}')`), {
        ok: false,
        error: `forbidden path: ${saved}`,
      })

      const pending = call(
        `h.dialog.save({ title: 'services-a save', defaultPath: ${JSON.stringify(target)},
        filters: [{ name: 'JSON Files', extensions: ['json'] }, { name: 'Excel Files', extensions: ['xlsx'] }] })`,
        { timeoutMs: 30000 },
      )
      await answerDialog('services-a save', 'Return')
      assert.deepEqual(await pending, { ok: true, value: saved })
      assert.deepEqual(await call(`h.fs.writeTextFile(${JSON.stringify(saved)}, '{"a":1}')`), { ok: true, value: null })
      assert.equal(readFileSync(saved, 'utf8'), '{"a":1}')
      const sibling = path.join(host.home, 'sibling.json')
      assert.deepEqual(await call(`h.fs.writeTextFile(${JSON.stringify(sibling)}, 'x')`), {
        ok: false,
        error: `forbidden path: ${sibling}`,
      })

      const picked = path.join(host.home, 'import.json')
      writeFileSync(picked, '\ufeff[1,2]')
      const opening = call(
        `h.dialog.open({ title: 'services-a open', multiple: false, defaultPath: ${JSON.stringify(picked)},
        filters: [{ name: 'JSON Files', extensions: ['json'] }] })`,
        { timeoutMs: 30000 },
      )
      await answerDialog('services-a open', 'Return')
      assert.deepEqual(await opening, { ok: true, value: picked })
      assert.deepEqual(await call(`h.fs.readTextFile(${JSON.stringify(picked)})`), { ok: true, value: '[1,2]' })

      const cancelled = call(`h.dialog.open({ title: 'services-a cancel' })`, { timeoutMs: 30000 })
      await answerDialog('services-a cancel', 'Escape')
      assert.deepEqual(await cancelled, { ok: true, value: null })
    })

    test('ask, confirm and message answer with the button pressed', async () => {
      const asked = call(`h.dialog.ask('Replace the library?', { title: 'services-a ask', kind: 'warning' })`, {
        timeoutMs: 30000,
      })
      await answerDialog('services-a ask', 'Return')
      assert.deepEqual(await asked, { ok: true, value: true })
      const confirmed = call(`h.dialog.confirm('Delete?', 'services-a confirm')`, { timeoutMs: 30000 })
      await answerDialog('services-a confirm', 'Escape')
      assert.deepEqual(await confirmed, { ok: true, value: false })
      const told = call(`h.dialog.message('Done', 'services-a message')`, { timeoutMs: 30000 })
      await answerDialog('services-a message', 'Return')
      assert.deepEqual(await told, { ok: true, value: null })
    })

    test('malformed dialog arguments open nothing', async () => {
      const cases = [
        [
          `h.dialog.ask(undefined)`,
          'invalid args `message` for command `ask`: command ask missing required key message',
        ],
        [
          `h.dialog.message('x', { kind: 'fatal' })`,
          'invalid args `kind` for command `message`: expected info, warning or error',
        ],
        [
          `h.dialog.save({ filters: [{ name: 'Bad (x)', extensions: ['json'] }] })`,
          'invalid args `filters` for command `save`: a filter name must be a non-empty text without parentheses',
        ],
        [
          `h.dialog.open({ filters: [{ name: 'Any', extensions: ['*.json;rm'] }] })`,
          "invalid args `filters` for command `open`: an extension must be letters, digits, '_', '-' or '.' (or \"*\"): string \"*.json;rm\"",
        ],
        [
          `h.dialog.open({ filters: 'json' })`,
          'invalid args `filters` for command `open`: expected a sequence of {name, extensions}',
        ],
      ]
      for (const [expression, error] of cases)
        assert.deepEqual(await call(expression), { ok: false, error }, expression)
      assert.equal(xdotool('search', '--onlyvisible', '--pid', String(host.pid), '--name', '.').split('\n').length, 1)
    })
  })

  test('opener and shell hand only allowed addresses and existing paths to the system', async () => {
    const file = path.join(host.home, 'template.xlsx')
    writeFileSync(file, 'x')
    const ok = [
      `h.opener.openUrl('https://velbrook.app/support')`,
      `h.shell.open('mailto:help@velbrook.app')`,
      `h.opener.openUrl('tel:+886212345678')`,
      `h.opener.openPath(${JSON.stringify(file)})`,
      `h.opener.revealItemInDir(${JSON.stringify(file)})`,
    ]
    for (const expression of ok) assert.deepEqual(await call(expression), { ok: true, value: null }, expression)
    const expected = [
      'https://velbrook.app/support',
      'mailto:help@velbrook.app',
      'tel:+886212345678',
      `file://${file}`,
      host.home,
    ]
    await until(() => opener.opened().split('\n').filter(Boolean).length >= expected.length, 'the opener calls', 10000)
    // No file-manager service on the test's bus: the folder itself is handed to the opener.
    assert.deepEqual(opener.opened().split('\n').filter(Boolean), expected)

    const refused = [
      [
        `h.opener.openUrl('file:///etc/passwd')`,
        'invalid args `url` for command `open_url`: only mailto, tel, http and https addresses may be opened',
      ],
      [
        `h.shell.open('/usr/bin/xterm')`,
        'invalid args `url` for command `open`: only mailto, tel, http and https addresses may be opened',
      ],
      [
        `h.opener.openUrl('javascript:alert(1)')`,
        'invalid args `url` for command `open_url`: only mailto, tel, http and https addresses may be opened',
      ],
      [`h.opener.openPath('relative.xlsx')`, 'invalid args `path` for command `open_path`: expected an absolute path'],
      [`h.opener.openPath('/nonexistent/x.xlsx')`, 'Failed to open /nonexistent/x.xlsx: No such file or directory'],
    ]
    for (const [expression, error] of refused)
      assert.deepEqual(await call(expression), { ok: false, error }, expression)
    const withProgram = await host.invoke('plugin:opener|open_path', { path: file, with: '/bin/sh' })
    assert.deepEqual(
      [withProgram.ok, withProgram.value],
      [false, 'invalid args `with` for command `open_path`: opening with a named program is not supported'],
    )
    await sleep(300)
    assert.equal(opener.opened().split('\n').filter(Boolean).length, expected.length)
  })

  test('autostart writes and removes the XDG entry with the extra arguments', async () => {
    const entry = path.join(host.home, '.config', 'autostart', 'tw.kestrune.velbrook.desktop')
    assert.deepEqual(await call('h.autostart.isEnabled()'), { ok: true, value: false })
    assert.deepEqual(await call('h.autostart.enable()'), { ok: true, value: null })
    assert.deepEqual(await call('h.autostart.isEnabled()'), { ok: true, value: true })
    const text = readFileSync(entry, 'utf8')
    const binary = execFileSync('readlink', ['-f', `/proc/${host.pid}/exe`], { encoding: 'utf8' }).trim()
    assert.match(text, /^\[Desktop Entry\]\nType=Application\n/)
    assert.ok(text.includes(`\nExec=${binary} --flag1 --flag2\n`), text)
    assert.deepEqual(await call('h.autostart.disable()'), { ok: true, value: null })
    assert.equal(existsSync(entry), false)
    assert.deepEqual(await call('h.autostart.isEnabled()'), { ok: true, value: false })
    assert.deepEqual(await call('h.autostart.disable()'), { ok: true, value: null })
  })
})

test("the toolbar window gets exactly the main window's answers", async (t) => {
  const host = await startHost()
  t.after(() => host.stop())
  const created = await host.invoke('create_toolbar_window', { x: 100, y: 100, text: 'hello' })
  if (!created.ok && created.value === 'Command create_toolbar_window not found') {
    t.skip('the toolbar window command is not built yet')
    return
  }
  assert.deepEqual([created.ok, created.value], [true, 'toolbar'])
  const toolbar = await host.connectPage((p) => p.url.includes('/toolbar.html'))
  await until(
    async () => (await toolbar.evaluate('document.readyState').catch(() => '')) === 'complete',
    'the toolbar page',
  )
  await loadHostModules(host)
  await loadHostModules(toolbar)
  const calls = [
    'h.app.getVersion()',
    'h.os.family()',
    'h.autostart.isEnabled()',
    'h.processApi.relaunch()',
    "h.fs.readTextFile('/etc/hostname')",
    "h.fs.exists('x', { baseDir: 'app_cache' })",
    "h.opener.openUrl('file:///etc/passwd')",
    "h.event.emit('services-a://from', 1)",
    'h.dialog.ask(undefined)',
  ]
  for (const expression of calls)
    assert.deepEqual(await callHost(toolbar, expression), await callHost(host, expression), expression)
  assert.deepEqual(await callHost(toolbar, 'h.window.getCurrentWindow().label'), { ok: true, value: 'toolbar' })
})

test('closing its own window goes through the close request and ends the program', async (t) => {
  const host = await startHost()
  t.after(() => host.stop())
  await loadHostModules(host)
  // The reply may or may not arrive before the page goes away with its window.
  await callHost(host, 'h.window.getCurrentWindow().close()').catch(() => {})
  assert.equal(await host.waitForExit(20000), 0)
})
