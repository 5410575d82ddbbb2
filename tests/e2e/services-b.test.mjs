// The HTTP service, global shortcuts, the updater and the credential store of
// the real host under Xvfb + openbox, driven through the pages' own modules
// (web/host/http.ts, globalShortcut.ts, updater.ts, credentials.ts), which
// the test bundles and loads into the main page.
//
// Needs: DISPLAY (Xvfb + openbox), xdotool and minisign. The credential store
// test also needs a D-Bus session with an unlocked Secret Service; it is
// skipped without DBUS_SESSION_BUS_ADDRESS. scripts/test provides all of it:
//   dbus-run-session -- sh -c 'printf pw | gnome-keyring-daemon --unlock --components=secrets; node --test ...'
import { describe, test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import http from 'node:http'
import { execFileSync } from 'node:child_process'
import { createRequire } from 'node:module'
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startHost } from './harness.mjs'

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..')
const webRoot = path.join(repoRoot, 'web')
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// The four modules as one script for the page. Its copy of the bridge module
// talks through a shim whose request ids cannot meet the page's own.
let moduleScript
async function pageModules() {
  if (moduleScript) return moduleScript
  const esbuild = createRequire(path.join(webRoot, 'package.json'))('esbuild')
  const out = await esbuild.build({
    stdin: {
      contents: `
        import * as http from './host/http'
        import * as updater from './host/updater'
        import * as globalShortcut from './host/globalShortcut'
        import * as credentials from './host/credentials'
        window.__sb = { http, updater, globalShortcut, credentials }`,
      resolveDir: webRoot,
      loader: 'ts',
    },
    bundle: true,
    format: 'iife',
    target: 'chrome102',
    write: false,
    define: { 'window.__velbrook_ipc': 'window.__sb_ipc' },
  })
  const shim = `(() => {
    const real = window.__velbrook_ipc;
    window.__sb_ipc = {
      ready: real.ready,
      request: (id, name, args) => real.request('sb-' + id, name, args),
      onReply: (l) => real.onReply((id, ok, p) => { if (typeof id === 'string' && id.startsWith('sb-')) l(Number(id.slice(3)), ok, p); }),
      onEvent: (l) => real.onEvent(l),
    };
  })();`
  moduleScript = shim + out.outputFiles[0].text + ';true'
  return moduleScript
}

async function startWithModules(options) {
  const host = await startHost(options)
  await host.evaluate(await pageModules())
  return host
}

// Runs `body` (an async function's text using __sb) in the page; a rejection
// comes back as { rejected: { name, text } }: a host refusal's name is HostRefusal.
function inPage(host, body, { timeoutMs = 20000 } = {}) {
  return host.evaluate(
    `(async () => {
      try { return { value: await (async () => { ${body} })() }; }
      catch (e) { return { rejected: { name: e?.name ?? null, text: typeof e === 'string' ? e : String(e?.message ?? e) } }; }
    })()`,
    { timeoutMs },
  )
}

async function until(predicate, timeoutMs = 5000, what = 'condition') {
  const deadline = Date.now() + timeoutMs
  while (Date.now() < deadline) {
    if (await predicate()) return
    await sleep(50)
  }
  throw new Error(`${what} not reached within ${timeoutMs} ms`)
}

function listen(server) {
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server.address().port)))
}

describe('HTTP service', () => {
  let host
  let server
  let base
  const seen = []
  const stalled = [] // { url, closed }
  const big = Buffer.alloc(10 * 1024 * 1024)
  for (let i = 0; i < big.length; i++) big[i] = i % 251

  before(async () => {
    server = http.createServer((req, res) => {
      const chunks = []
      req.on('data', (c) => chunks.push(c))
      req.on('end', () => {
        const body = Buffer.concat(chunks).toString()
        seen.push({ method: req.method, url: req.url, headers: req.headers, body })
        if (req.url.startsWith('/echo')) {
          res.writeHead(201, 'Created', { 'content-type': 'application/json', 'x-reply': 'yes' })
          res.end(JSON.stringify({ method: req.method, headers: req.headers, body }))
        } else if (req.url === '/missing') {
          res.writeHead(404, 'Not Found', { 'content-type': 'text/plain' })
          res.end('nothing here')
        } else if (req.url === '/redirect') {
          res.writeHead(302, { location: '/echo?from=redirect' })
          res.end()
        } else if (req.url === '/big') {
          res.writeHead(200, { 'content-length': big.length })
          res.end(big)
        } else if (req.url === '/over') {
          // Over a small body limit, and small enough to come back through
          // DevTools whole (this engine drops its connection at 4 MB).
          res.writeHead(200, { 'content-length': 64 * 1024 })
          res.end(big.subarray(0, 64 * 1024))
        } else if (req.url === '/cut') {
          // A head and the start of a body, then the connection closes.
          res.writeHead(200, { 'content-length': 100 })
          res.write('start', () => res.destroy())
        } else if (req.url.startsWith('/stall')) {
          const entry = { url: req.url, closed: false }
          stalled.push(entry)
          req.socket.on('close', () => (entry.closed = true)) // never answered
        } else {
          res.writeHead(500)
          res.end()
        }
      })
    })
    base = `http://127.0.0.1:${await listen(server)}`
    host = await startWithModules()
  })
  after(async () => {
    await host?.stop()
    server?.closeAllConnections?.()
    server?.close()
  })

  test('a request reaches the server and its status, headers and body come back', async () => {
    const r = await inPage(
      host,
      `const r = await __sb.http.fetch(${JSON.stringify(base + '/echo')}, {
         method: 'post', headers: { 'X-Req': 'one', 'Content-Type': 'application/json' }, body: '{"a":"é"}' })
       return { status: r.status, statusText: r.statusText, ok: r.ok, reply: r.headers.get('x-reply'),
                url: r.url, redirected: r.redirected, body: await r.json() }`,
    )
    assert.deepEqual(r.value && { ...r.value, body: undefined }, {
      status: 201,
      statusText: 'Created',
      ok: true,
      reply: 'yes',
      url: `${base}/echo`,
      redirected: false,
      body: undefined,
    })
    assert.equal(r.value.body.method, 'POST')
    assert.equal(r.value.body.body, '{"a":"é"}')
    assert.equal(r.value.body.headers['x-req'], 'one')
    assert.equal(r.value.body.headers['content-type'], 'application/json')
  })

  test('a 404 is an answer, not a failure; a redirect is followed', async () => {
    const r = await inPage(
      host,
      `const a = await __sb.http.fetch(${JSON.stringify(base + '/missing')})
       const b = await __sb.http.fetch(${JSON.stringify(base + '/redirect')})
       return [[a.status, a.statusText, a.ok, await a.text()], [b.status, b.url, b.redirected]]`,
    )
    assert.deepEqual(r.value, [
      [404, 'Not Found', false, 'nothing here'],
      [201, `${base}/echo?from=redirect`, true],
    ])
  })

  test('a large body streams through in full', async () => {
    const r = await inPage(
      host,
      `const res = await __sb.http.fetch(${JSON.stringify(base + '/big')})
       const bytes = new Uint8Array(await res.arrayBuffer())
       let bad = -1
       for (let i = 0; i < bytes.length; i++) if (bytes[i] !== i % 251) { bad = i; break }
       return [bytes.length, bad]`,
      { timeoutMs: 60000 },
    )
    assert.deepEqual(r.value, [big.length, -1])
  })

  test('with a body limit, a body that comes in whole under it is answered with the head, any other is read', async () => {
    const echoed = (body) => JSON.parse(Buffer.from(body, 'base64').toString()).method
    const cases = [
      // [path, body limit, what the head carries, what reading answers next]
      ['/echo', 1024, (body) => assert.equal(echoed(body), 'GET'), /no request/],
      ['/over', 1024, (body) => assert.equal(body, undefined), true],
      ['/cut', 1024, (body) => assert.equal(body, undefined), /./],
      ['/echo', undefined, (body) => assert.equal(body, undefined), true],
    ]
    for (const [where, limit, carries, next] of cases) {
      const what = `${where} with limit ${limit}`
      const fetch = await host.invoke('plugin:http|fetch', { method: 'GET', url: base + where, headers: [] })
      const head = await host.invoke('plugin:http|fetch_send', { rid: fetch.value, body_limit: limit })
      assert.equal(head.value.status, 200 + (where === '/echo' ? 1 : 0), `${what}: ${head.payload}`)
      carries(head.value.body)
      // A read gives bytes (true), or fails with a refusal matching `next`;
      // the cut body fails once its start has been read.
      let read = await host.invoke('plugin:http|fetch_read_body', { rid: fetch.value })
      if (where === '/cut' && read.ok) read = await host.invoke('plugin:http|fetch_read_body', { rid: fetch.value })
      if (next === true) assert.equal(read.ok, true, `${what}: ${read.payload}`)
      else assert.match(read.ok ? '' : read.value, next, `${what}: ${read.payload}`)
      await host.invoke('plugin:http|fetch_cancel', { rid: fetch.value })
    }
  })

  test('cancelling from the page, or a page time-out on a stalled server, ends the host request', async () => {
    for (const [what, abortAfter] of [
      ['cancel', 'await until()'],
      ['time-out', 'await new Promise((r) => setTimeout(r, 400))'],
    ]) {
      const url = `${base}/stall-${what}`
      const started = Date.now()
      const pending = inPage(
        host,
        `const c = new AbortController()
         const until = async () => { while (!window.__sb_stall_seen) await new Promise((r) => setTimeout(r, 20)) }
         window.__sb_stall_seen = false
         const p = __sb.http.fetch(${JSON.stringify(url)}, { signal: c.signal })
         ${abortAfter}
         c.abort()
         return await p`,
      )
      await until(() => stalled.some((s) => s.url === `/stall-${what}`), 5000, `${what}: request at the server`)
      await host.evaluate('window.__sb_stall_seen = true')
      const r = await pending
      assert.equal(r.rejected?.name, 'AbortError', `${what}: ${JSON.stringify(r)}`)
      assert.ok(Date.now() - started < 5000, `${what}: took ${Date.now() - started} ms`)
      const entry = stalled.find((s) => s.url === `/stall-${what}`)
      await until(() => entry.closed, 3000, `${what}: the host closes the connection`)
    }
  })

  test('a URL outside the HTTP scope is refused before anything is sent', async () => {
    const before = seen.length
    for (const url of ['file:///etc/passwd', 'ftp://127.0.0.1/x', 'velbrook://localhost/index.html']) {
      const r = await inPage(host, `return await __sb.http.fetch(${JSON.stringify(url)})`)
      assert.deepEqual(r.rejected, { name: 'HostRefusal', text: `url not allowed on the configured scope: ${url}` })
    }
    assert.equal(seen.length, before)
  })

  test('malformed calls are answered with an error', async () => {
    const cases = [
      ['plugin:http|fetch', { url: 5 }, 'invalid args `url` for command `fetch`: expected a string'],
      [
        'plugin:http|fetch',
        { url: `${base}/echo`, headers: [['X', 'a\nb']] },
        'invalid args `headers` for command `fetch`: the value of X holds a line break',
      ],
      [
        'plugin:http|fetch_send',
        { rid: 'one' },
        'invalid args `rid` for command `fetch_send`: invalid type: string "one", expected u64',
      ],
      [
        'plugin:http|fetch_cancel',
        {},
        'invalid args `rid` for command `fetch_cancel`: command fetch_cancel missing required key rid',
      ],
      ['plugin:http|fetch_read_body', { rid: 987654 }, 'invalid args `rid`: no request 987654'],
    ]
    for (const [name, args, text] of cases) {
      const reply = await host.invoke(name, args)
      assert.deepEqual([reply.ok, reply.value], [false, text], name)
    }
    assert.deepEqual((await host.invoke('plugin:http|fetch_cancel', { rid: 987654 })).ok, true)
  })
})

describe('global shortcuts', () => {
  let host
  const xdo = (...args) => execFileSync('xdotool', args, { env: process.env })

  before(async () => {
    host = await startWithModules()
    await host.evaluate(`(() => {
      const input = document.createElement('input');
      input.id = 'sb-input';
      document.body.appendChild(input);
      window.__sb_keys = [];
      window.__sb_shortcuts = [];
      window.addEventListener('keydown', (e) => window.__sb_keys.push({ key: e.key }), true);
      input.focus();
      return true;
    })()`)
    // The main window must have the keyboard focus, so that a key that is
    // not grabbed would reach it.
    const id = xdo('search', '--sync', '--onlyvisible', '--pid', String(host.pid)).toString().trim().split('\n')[0]
    xdo('windowactivate', '--sync', id)
    await host.evaluate(`document.getElementById('sb-input').focus()`)
  })
  after(() => host?.stop())

  const keys = () => host.evaluate('window.__sb_keys.map((k) => k.key)')
  const states = () => host.evaluate('window.__sb_shortcuts.map((e) => e.shortcut + " " + e.state)')

  test('the page gets pressed then released, also with NumLock on, and the focused window never sees the key', async () => {
    xdo('key', 'x')
    await until(async () => (await keys()).includes('x'), 5000, 'the focused page receives a plain key')

    const r = await inPage(
      host,
      `await __sb.globalShortcut.register('Ctrl+Shift+S', (e) => window.__sb_shortcuts.push(e))
      return await __sb.globalShortcut.isRegistered('ctrl+shift+s')`,
    )
    assert.deepEqual(r, { value: true })

    xdo('key', 'ctrl+shift+s')
    await until(async () => (await states()).length >= 2, 5000, 'pressed and released')
    assert.deepEqual(await states(), ['Ctrl+Shift+S Pressed', 'Ctrl+Shift+S Released'])

    xdo('key', 'Num_Lock')
    try {
      // With NumLock on, the keypad's 1 types "1" (with it off, it is End).
      xdo('key', 'KP_1')
      await until(async () => (await keys()).includes('1'), 5000, 'the keypad key with NumLock on')
      xdo('key', 'ctrl+shift+s')
      await until(async () => (await states()).length >= 4, 5000, 'pressed and released with NumLock on')
    } finally {
      xdo('key', 'Num_Lock')
    }
    assert.deepEqual((await states()).slice(2), ['Ctrl+Shift+S Pressed', 'Ctrl+Shift+S Released'])
    assert.ok(!(await keys()).some((k) => k === 's' || k === 'S'), `keys seen: ${await keys()}`)
    assert.equal(await host.evaluate(`document.getElementById('sb-input').value`), 'x1')

    // Released: the combination reaches the focused window again.
    const u = await inPage(
      host,
      `await __sb.globalShortcut.unregister('Ctrl+Shift+S')
      return await __sb.globalShortcut.isRegistered('Ctrl+Shift+S')`,
    )
    assert.deepEqual(u, { value: false })
    xdo('key', 'ctrl+shift+s')
    await until(async () => (await keys()).some((k) => k === 'S' || k === 's'), 5000, 'the key after unregister')
    assert.equal((await states()).length, 4)
  })

  test('texts the host cannot read, and a second registration, are refused', async () => {
    const cases = [
      [`await __sb.globalShortcut.register('Ctrl+Shift', () => {})`, 'Invalid shortcut "Ctrl+Shift": it has no key'],
      [
        `await __sb.globalShortcut.register('Ctrl+Alt+Q', () => {}); await __sb.globalShortcut.register('Alt+Ctrl+q', () => {})`,
        'Shortcut Alt+Ctrl+q is already registered',
      ],
      [`await __sb.globalShortcut.isRegistered('Ctrl+Nope')`, 'Invalid shortcut "Ctrl+Nope": unknown key "Nope"'],
    ]
    for (const [body, text] of cases)
      assert.deepEqual((await inPage(host, body)).rejected, { name: 'HostRefusal', text })
    await inPage(host, `await __sb.globalShortcut.unregister('Ctrl+Alt+Q')`)
  })
})

describe('updater', () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'velbrook-updater-e2e-'))
  const mark = path.join(dir, 'installed.mark')
  const state = { manifest: null, pkg: null, chunked: false }
  let server
  let base
  let host
  let pubkeyA
  const packages = {}

  const signWith = (key, file) => {
    execFileSync('minisign', ['-S', '-s', path.join(dir, `${key}.key`), '-m', file, '-x', `${file}.minisig`], {
      stdio: 'ignore',
    })
    return Buffer.from(readFileSync(`${file}.minisig`)).toString('base64')
  }
  const manifest = (version, signature) => ({
    version,
    notes: 'Test release',
    pub_date: '2025-01-31T09:05:07Z',
    platforms: { 'linux-x86_64': { url: `${base}/pkg`, signature } },
  })

  before(async () => {
    for (const key of ['a', 'b'])
      execFileSync(
        'minisign',
        ['-G', '-W', '-f', '-p', path.join(dir, `${key}.pub`), '-s', path.join(dir, `${key}.key`)],
        { stdio: 'ignore' },
      )
    pubkeyA = readFileSync(path.join(dir, 'a.pub')).toString('base64')

    // The installer leaves a mark; the padding makes the download come in several pieces.
    const installer = `#!/bin/sh\necho installed > '${mark}'\n` + `# ${'x'.repeat(98)}\n`.repeat(3000)
    const file = path.join(dir, 'installer.sh')
    writeFileSync(file, installer)
    packages.good = Buffer.from(installer)
    packages.signedA = signWith('a', file)
    packages.signedB = signWith('b', file)
    packages.changed = Buffer.from(installer)
    packages.changed[packages.changed.length - 10] ^= 1

    server = http.createServer((req, res) => {
      if (req.url === '/latest.json' && state.manifest) {
        res.writeHead(200, { 'content-type': 'application/json' })
        res.end(JSON.stringify(state.manifest))
      } else if (req.url === '/pkg' && state.pkg) {
        res.writeHead(200, state.chunked ? {} : { 'content-length': state.pkg.length })
        res.end(state.pkg)
      } else {
        res.writeHead(404)
        res.end()
      }
    })
    base = `http://127.0.0.1:${await listen(server)}`
    host = await startWithModules({
      env: { VELBROOK_UPDATER_ENDPOINT: `${base}/latest.json`, VELBROOK_UPDATER_PUBKEY: pubkeyA },
    })
  })
  after(async () => {
    await host?.stop()
    server?.close()
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })

  const download = (operation) =>
    inPage(
      host,
      `const u = await __sb.updater.check()
      if (!u) return null
      const events = []
      try { await u.${operation}((e) => events.push(e)) }
      catch (error) { return { update: [u.version, u.currentVersion, u.date, u.body], events, error: error?.message ?? error } }
      return { update: [u.version, u.currentVersion, u.date, u.body], events }`,
    )

  const summary = (events) => ({
    started: events.filter((e) => e.event === 'Started').map((e) => e.data.contentLength ?? 'none'),
    bytes: events.filter((e) => e.event === 'Progress').reduce((n, e) => n + e.data.chunkLength, 0),
    pieces: events.filter((e) => e.event === 'Progress').length,
    last: events.at(-1)?.event,
  })

  test('a release that is not newer than 1.0.0 is no update', async () => {
    for (const version of ['1.0.0', '0.9.9', '1.0.0-rc.1']) {
      state.manifest = manifest(version, packages.signedA)
      assert.deepEqual(await inPage(host, 'return await __sb.updater.check()'), { value: null }, version)
    }
    // Nothing offered: nothing to download.
    const r = await inPage(host, `return await __sb.updater.downloadAndInstall(() => {})`)
    assert.deepEqual(r.rejected, { name: 'HostRefusal', text: 'No update to download: check for an update first' })
  })

  test('a changed byte or another key fails the check after the download, and nothing runs', async () => {
    const cases = [
      [
        'one byte changed',
        packages.changed,
        packages.signedA,
        "The update package's signature does not match the configured public key",
      ],
      ['another key', packages.good, packages.signedB, 'The update package is signed with another key'],
    ]
    for (const [what, pkg, signature, error] of cases) {
      state.manifest = manifest('1.2.0', signature)
      state.pkg = pkg
      const r = (await download('downloadAndInstall')).value
      assert.ok(r.error?.startsWith(error), `${what}: ${r.error}`)
      const { started, bytes, last } = summary(r.events)
      assert.deepEqual({ started, bytes, last }, { started: [pkg.length], bytes: pkg.length, last: 'Finished' }, what)
      await sleep(300)
      assert.equal(existsSync(mark), false, `${what}: the package must not run`)
      assert.equal(host.exited(), false)
    }
  })

  test('a signed package is downloaded with its progress, verified and installed; the program then ends', async () => {
    state.manifest = manifest('1.2.0', packages.signedA)
    state.pkg = packages.good

    // Without an announced length first, and only downloaded.
    state.chunked = true
    const first = (await download('download')).value
    assert.equal(first.error, undefined)
    assert.deepEqual(first.update, ['1.2.0', '1.0.0', '2025-01-31T09:05:07Z', 'Test release'])
    const s = summary(first.events)
    assert.deepEqual(
      { ...s, pieces: s.pieces > 1 },
      { started: ['none'], bytes: packages.good.length, pieces: true, last: 'Finished' },
    )
    assert.deepEqual(first.events[0], { event: 'Started', data: {} })
    assert.equal(existsSync(mark), false)

    state.chunked = false
    await host.evaluate(`__sb.updater.check().then((u) => u.downloadAndInstall((e) => {})); true`)
    assert.equal(await host.waitForExit(20000), 0)
    await until(() => existsSync(mark), 5000, 'the installer leaves its mark')
    assert.equal(readFileSync(mark, 'utf8'), 'installed\n')
  })
})

describe('credential store', () => {
  let host
  before(async () => {
    host = await startWithModules()
  })
  after(() => host?.stop())

  test(
    'a secret is stored, read back and deleted, and never logged',
    { skip: !process.env.DBUS_SESSION_BUS_ADDRESS && 'no D-Bus session' },
    async () => {
      const secret = `pw-${Date.now()}-Zq9`
      const r = await inPage(
        host,
        `const c = __sb.credentials
      await c.setSecret('velbrook-e2e', ${JSON.stringify(secret)})
      const read = await c.getSecret('velbrook-e2e')
      await c.deleteSecret('velbrook-e2e')
      const gone = await c.getSecret('velbrook-e2e')
      await c.deleteSecret('velbrook-e2e')
      return [read, gone]`,
      )
      assert.deepEqual(r, { value: [secret, null] })

      const bad = await inPage(host, `return await __sb.credentials.getSecret('')`)
      assert.match(bad.rejected.text, /^invalid args `name` for command `get`/)

      const logs = path.join(host.home, '.local', 'share', 'tw.kestrune.velbrook', 'logs')
      const logText = existsSync(logs)
        ? readdirSync(logs)
            .map((f) => readFileSync(path.join(logs, f), 'utf8'))
            .join('\n')
        : ''
      for (const [where, text] of [
        ['stdout', host.stdout()],
        ['stderr', host.stderr()],
        ['log file', logText],
      ])
        assert.ok(!text.includes(secret), `the secret appears in ${where}`)
    },
  )
})
