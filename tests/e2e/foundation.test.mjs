// The real host under Xvfb: the bridge's answers for unknown and refused
// names, malformed bridge messages, the log targets, and the exit codes.
import { describe, test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { startHost, runHostToExit, makeHome, removeHomeAfter } from './harness.mjs'

describe('the bridge of the main page', () => {
  let host
  before(async () => {
    host = await startHost()
  })
  after(() => host?.stop())

  test('unknown names answer "Command <name> not found" with the name as sent', async () => {
    for (const name of ['get_window_rectx', 'Get_window_rect', 'get_window_rect ', 'plugin_fs|write_file']) {
      const reply = await host.invoke(name, { hwnd: 1 })
      assert.deepEqual([reply.ok, reply.value], [false, `Command ${name} not found`], name)
    }
  })

  test('plug-in operations outside the capability are refused by the ACL', async () => {
    for (const name of ['plugin:process|restart', 'plugin:process|exit', 'plugin:fs|rename', 'plugin:FS|write_file']) {
      const reply = await host.invoke(name, {})
      assert.deepEqual([reply.ok, reply.value], [false, `Command ${name} not allowed by ACL`], name)
    }
  })

  test('a page log record reaches standard output, the pages and the log file', async () => {
    const marker = `page record ${Date.now()}`
    const event = host.evaluate(`new Promise((resolve) => {
      window.__velbrook_ipc.onEvent((name, payload) => {
        if (name === 'log://log' && payload.includes(${JSON.stringify(marker)})) resolve(JSON.parse(payload));
      });
    })`)
    const reply = await host.invoke('plugin:log|log', { level: 3, message: marker })
    assert.deepEqual([reply.ok, reply.value], [true, null])
    const line = new RegExp(
      `^\\[\\d{4}-\\d\\d-\\d\\d\\]\\[\\d\\d:\\d\\d:\\d\\d\\]\\[INFO\\]\\[webview\\] ${marker}$`,
      'm',
    )
    const payload = await event
    assert.match(payload.message, line)
    assert.equal(payload.level, 3)
    assert.match(host.stdout(), line)
    const file = path.join(host.home, '.local/share/tw.kestrune.velbrook/logs/velbrook.log')
    assert.match(readFileSync(file, 'utf8'), line)

    const debug = await host.invoke('plugin:log|log', { level: 2, message: `${marker} debug` })
    assert.equal(debug.ok, true)
    assert.equal((readFileSync(file, 'utf8') + host.stdout()).includes(`${marker} debug`), false)
  })

  test('malformed requests get an error reply or are dropped, and every other call still gets its reply', async () => {
    const replies = await host.evaluate(`new Promise((resolve) => {
      const ipc = window.__velbrook_ipc;
      const seen = {};
      ipc.onReply((id, ok, payload) => {
        // The page's own calls carry small numeric ids: keep to this test's.
        if (typeof id === 'number' && id !== 917001) return;
        const key = JSON.stringify(id);
        (seen[key] ??= []).push([ok, ok ? JSON.parse(payload) : JSON.parse(payload).message]);
      });
      ipc.request('not-json', 'get_window_rect', '{"hwnd": ');
      ipc.request('args-number', 'get_window_rect', 5);
      ipc.request('args-object', 'get_window_rect', { hwnd: 1 });
      ipc.request('args-array', 'get_window_rect', '[1]');
      ipc.request('args-null-text', 'get_window_rect', 'null');
      ipc.request('name-number', 42, '{}');
      ipc.request('name-null', null, '{}');
      ipc.request(undefined, 'get_window_rect', '{}');
      ipc.request(null, 'get_window_rect', '{}');
      ipc.request({ id: 1 }, 'get_window_rect', '{}');
      ipc.request([3], 'get_window_rect', '{}');
      ipc.request(true, 'get_window_rect', '{}');
      ipc.request('fine', 'plugin:log|log', '{"level": 3, "message": "between malformed ones"}');
      ipc.request(917001, 'get_window_rectx', '{}');
      // Frames that are not even bridge calls.
      qt.webChannelTransport.send('not json {');
      qt.webChannelTransport.send(JSON.stringify({ type: 6, object: 'nobody', method: 1, args: [] }));
      qt.webChannelTransport.send(JSON.stringify({ type: 6, object: 'bridge', method: 'request', args: [] }));
      qt.webChannelTransport.send(JSON.stringify([1, 2, 3]));
      ipc.request('last', 'get_window_rectx', '{}');
      setTimeout(() => resolve(seen), 1500);
    })`)
    assert.deepEqual(replies, {
      '"not-json"': [[false, 'invalid request: the arguments are not valid JSON']],
      '"args-number"': [[false, 'invalid request: the arguments must be JSON text']],
      '"args-object"': [[false, 'invalid request: the arguments must be JSON text']],
      '"args-array"': [[false, 'invalid request: the arguments must be a JSON object']],
      '"args-null-text"': [[false, 'invalid request: the arguments must be a JSON object']],
      '"name-number"': [[false, 'invalid request: the command name must be a string']],
      '"name-null"': [[false, 'invalid request: the command name must be a string']],
      '"fine"': [[true, null]],
      917001: [[false, 'Command get_window_rectx not found']],
      '"last"': [[false, 'Command get_window_rectx not found']],
    })
    const dropped = host.stdout().match(/\[WARN\]\[velbrook\] bridge: dropped a request without a usable id/g) ?? []
    assert.equal(dropped.length, 5)
    assert.equal(host.exited(), false)
  })

  test('a huge argument text is answered, and the call after it too', async () => {
    const replies = await host.evaluate(
      `new Promise((resolve) => {
        const ipc = window.__velbrook_ipc;
        const got = {};
        ipc.onReply((id, ok, payload) => {
          if (id !== 'huge' && id !== 'after') return;
          got[id] = [ok, ok ? JSON.parse(payload) : JSON.parse(payload).message];
          if (got.huge && got.after) resolve(got);
        });
        ipc.request('huge', 'get_window_rectx', JSON.stringify({ text: 'x'.repeat(32 * 1024 * 1024) }));
        ipc.request('after', 'plugin:log|log', JSON.stringify({ level: 3, message: 'after the huge one' }));
      })`,
      { timeoutMs: 120000 },
    )
    assert.deepEqual(replies, {
      huge: [false, 'Command get_window_rectx not found'],
      after: [true, null],
    })
    const again = await host.invoke('get_window_rectx')
    assert.equal(again.value, 'Command get_window_rectx not found')
  })

  test('the argument limit counts bytes of UTF-8: an oversized text is refused and writes nothing', async () => {
    // 33 Mi characters of two UTF-8 bytes each: 66 MiB, above the 64 MiB limit
    // in bytes while well below it in UTF-16 units.
    const cases = [
      {
        what: 'over the limit',
        chars: 33 * 1024 * 1024,
        reply: [false, 'invalid request: the arguments are too large'],
      },
      { what: 'under it', chars: 31 * 1024 * 1024, reply: [true, null] },
    ]
    for (const c of cases) {
      const name = `limit-${c.chars}.txt`
      const reply = await host.evaluate(
        `new Promise((resolve) => {
          const ipc = window.__velbrook_ipc;
          ipc.onReply((id, ok, payload) => { if (id === 'limit-${c.chars}') resolve([ok, ok ? JSON.parse(payload) : JSON.parse(payload).message]); });
          const args = JSON.stringify({ path: '${name}', base_dir: 'app_config', contents: '\u00e9'.repeat(${c.chars}) });
          ipc.request('limit-${c.chars}', 'plugin:fs|write_text_file', args);
        })`,
        { timeoutMs: 120000 },
      )
      assert.deepEqual(reply, c.reply, c.what)
      const exists = await host.invoke('plugin:fs|exists', { path: name, base_dir: 'app_config' })
      assert.equal(exists.value, c.reply[0], `${c.what}: file written`)
      if (exists.value) await host.invoke('plugin:fs|remove', { path: name, base_dir: 'app_config' })
    }
  })
})

// The host's only window, by its _NET_WM_PID.
function windowOf(pid) {
  const ids = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(pid)], { timeout: 15000 })
    .toString()
    .trim()
    .split('\n')
  assert.equal(ids.length, 1, `windows of ${pid}: ${ids}`)
  return ids[0]
}

const closeRoutes = [
  {
    how: "the page's own plugin:window|close",
    close: async (host) => {
      // The page goes away with its window, so the answer may not make it
      // back before the DevTools connection closes; either outcome is a close.
      try {
        const reply = await host.invoke('plugin:window|close', {})
        assert.deepEqual([reply.ok, reply.value], [true, null])
      } catch (error) {
        assert.match(String(error?.message ?? error), /DevTools connection closed/)
      }
    },
  },
  {
    how: "the window manager's close (Alt+F4 in openbox)",
    close: async (host) => {
      const id = windowOf(host.pid)
      execFileSync('xdotool', ['windowactivate', '--sync', id], { timeout: 15000 })
      const active = execFileSync('xdotool', ['getactivewindow'], { timeout: 5000 }).toString().trim()
      assert.equal(active, id, 'another window took the focus')
      execFileSync('xdotool', ['key', '--clearmodifiers', 'alt+F4'], { timeout: 15000 })
    },
  },
]

for (const route of closeRoutes) {
  test(`closing the last window through ${route.how} ends the program with exit code 0`, async (t) => {
    // Started as an automatic start would be: the flags change nothing.
    const host = await startHost({ args: ['--flag1', '--flag2'] })
    t.after(() => host.stop())
    assert.equal((await host.invoke('get_window_rectx')).value, 'Command get_window_rectx not found')
    await route.close(host)
    assert.equal(await host.waitForExit(20000), 0, host.stderr())
  })
}

function unusedDisplay() {
  for (let n = 199; n < 400; n++)
    if (!existsSync(`/tmp/.X11-unix/X${n}`) && !existsSync(`/tmp/.X${n}-lock`)) return `:${n}`
  throw new Error('no unused display number')
}

test('a fatal start-up failure ends with exit code 101 and its message on standard error', async (t) => {
  const home = makeHome()
  removeHomeAfter(t, home)
  const notAFolder = path.join(home, 'config-is-a-file')
  writeFileSync(notAFolder, 'not a folder')

  const cases = [
    {
      what: 'no display to open windows on',
      env: { DISPLAY: unusedDisplay(), QT_QPA_PLATFORM: 'xcb' },
      message: /^error while running the application: .*platform plugin/m,
    },
    {
      what: 'the application-data folder cannot be created',
      env: { XDG_CONFIG_HOME: notAFolder },
      message: /^Failed to create app data directory: /m,
    },
  ]
  for (const c of cases) {
    const run = await runHostToExit({ home, env: c.env, timeoutMs: 60000 })
    assert.equal(run.code, 101, `${c.what}: code ${run.code}, signal ${run.signal}\n${run.stderr}`)
    assert.match(run.stderr, c.message, c.what)
  }
})
