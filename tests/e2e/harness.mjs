// End-to-end harness: starts the real host and drives its pages over the
// DevTools protocol (a raw WebSocket client, no extra packages).
//
// Run:  node --test --experimental-websocket tests/e2e/
//
// Display rule: the host needs an X display with a window manager. scripts/test
// starts Xvfb + openbox and exports DISPLAY; for a run by hand start them first:
//   Xvfb :107 -screen 0 1280x900x24 -nolisten tcp &  DISPLAY=:107 openbox &
//   DISPLAY=:107 node --test --experimental-websocket tests/e2e/
// startHost() refuses to run without DISPLAY.
//
// Binary: options.binary, else $VELBROOK_BINARY, else build/debug/src/main/velbrook.
//
// Use:
//   import { test, after } from 'node:test';
//   import { startHost } from './harness.mjs';
//   test('unknown command', async (t) => {
//     const host = await startHost();           // fresh temp HOME, main page loaded
//     t.after(() => host.stop());               // always stop, also when the test fails
//     const r = await host.invoke('get_window_rectx', { hwnd: 1 });
//     assert.deepEqual(r, { ok: false, value: 'Command get_window_rectx not found', code: 'failed', payload: '{"code": ...}' });
//   });
//
// startHost({ home, env, args, binary, page, bridge, readyTimeoutMs }) resolves
// once the main page (velbrook://localhost/index.html, or the first page whose
// URL starts with `page`) has loaded and window.__velbrook_ipc is connected
// (bridge: false waits for the load only, for programs without our bridge). With `home` given, that folder is used
// as HOME (and is kept); otherwise a fresh temp folder is made and removed by
// stop(). XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and
// TMPDIR point inside HOME, so two hosts with different homes never meet
// (not even through the single-instance socket); `env` overrides any of them.
//
// Test build (the pages pointed at the fake online service):
//   scripts/build also builds dist-e2e/ (vite build --mode e2e) and the host
//   velbrook-e2e that embeds it ($VELBROOK_E2E_BINARY, else
//   build/debug/src/main/velbrook-e2e). Its settings are config/settings.json
//   with tests/fixtures/test-settings.json laid over it; "${FAKE_ORIGIN}" in
//   that file stands for the fake service's origin, which each host learns at
//   start from test-settings.json in its configuration folder. So every test
//   runs its own fake service on a free port, also beside other test runs:
//     import { startFakeService } from '../fixtures/fake-service/server.mjs';
//     const service = await startFakeService();          // port 0: a free one
//     t.after(() => service.stop());
//     const host = await startHost({ fakeService: service });   // velbrook-e2e
//     ... service.requests shows what the pages sent.
//   startHost({ fakeService, settings: { key: value } }) overrides further keys
//   for this one start; testSettingsFor(origin) gives the overlay as the pages
//   see it. The shipped program (dist/, velbrook) never reads any of this.
//
// Input (DevTools Input events, as a user's mouse and keyboard; support/input.mjs):
//   click(target, { button, clickCount, modifiers }), dblclick(target), rightClick(target),
//   hover(target), drag(from, to, { steps }), wheel(target, deltaY), centerOf(selector) -> {x, y}
//        target: a CSS selector (its first match's centre, scrolled into view) or {x, y}
//   press('Enter' | 'a' | 'Ctrl+Shift+S', { holdMs }), type(text), fill(selector, text)
//   Also on every session of connectPage(). Global hotkeys and keys that the X
//   server delivers: support/xinput.mjs (pressGlobalKey('Ctrl+Shift+S', { holdMs })).
//   screenshot(file) -> PNG (Page.captureScreenshot); waitFor(expression, { timeoutMs })
//   polls until the expression is truthy; send(method, params) and on(event, fn)
//   reach the DevTools protocol directly.
//
// The returned host:
//   invoke(name, args = {}, { timeoutMs })  -> { ok, value, payload }
//        a bridge call with JSON.stringify(args); `payload` is the reply's
//        JSON text as the host sent it, `value` its parsed form.
//   request(name, argsJson, { timeoutMs })  -> { ok, value, payload }
//        the same with argsJson passed to the bridge verbatim (any JS value).
//   evaluate(expression, { timeoutMs })     -> the value (awaitPromise, returnByValue);
//        a thrown exception rejects with its description.
//   pages()                                 -> the DevTools targets [{ id, type, url, title, webSocketDebuggerUrl }]
//   connectPage(targetOrPredicate)          -> a session { evaluate, invoke, request, close } on another page,
//        e.g. host.connectPage((t) => t.url.includes('toolbar.html'))
//   waitForPage(predicate, timeoutMs)       -> the first target that matches, polling
//   stop({ graceMs })                       -> SIGTERM, then SIGKILL of the whole process group; the exit code
//   waitForExit(ms)                         -> the exit code (null when a signal ended it; see exitSignal())
//   waitForProcessExit(ms)                  -> the same as soon as the process itself has ended, without
//        waiting for web engine processes that still hold its output pipes
//   exitCode(), exitSignal(), exited()
//   stdout(), stderr()                      -> everything the host wrote so far
//   home, pid, port
// Every host still running when the Node process ends is killed.
//
// runHostToExit({ home, env, args, binary, timeoutMs, onSpawn }) -> { code, signal, stdout, stderr }
//   runs the host to its end without waiting for a page (start-up failures);
//   onSpawn(child) sees the process as soon as it is started.
// makeHome() -> a fresh temp folder to share between two starts (remove it yourself).
import { execFileSync, spawn } from 'node:child_process'
import { mkdtempSync, mkdirSync, rmSync, existsSync, readFileSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { inputHelpers } from './support/input.mjs'

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..')
export const defaultBinary = () =>
  process.env.VELBROOK_BINARY || path.join(repoRoot, 'build', 'debug', 'src', 'main', 'velbrook')

export const MAIN_PAGE_URL = 'velbrook://localhost/index.html'

// The host whose pages are the test build (dist-e2e/): the same program, its
// service addresses taken from tests/fixtures/test-settings.json.
export const testBuildBinary = () =>
  process.env.VELBROOK_E2E_BINARY || path.join(repoRoot, 'build', 'debug', 'src', 'main', 'velbrook-e2e')

const APP_IDENTIFIER = 'tw.kestrune.velbrook'
const RUNTIME_SETTINGS_FILE = 'test-settings.json'

// Writes the test build's run-time settings into the program's configuration
// folder: the fake service's origin (for "${FAKE_ORIGIN}" in
// tests/fixtures/test-settings.json) and any further keys to override.
export function writeTestSettings(configHome, { fakeOrigin, settings = {} }) {
  const folder = path.join(configHome, APP_IDENTIFIER)
  mkdirSync(folder, { recursive: true })
  const values = { ...settings }
  if (fakeOrigin) values.fake_origin = fakeOrigin
  writeFileSync(path.join(folder, RUNTIME_SETTINGS_FILE), JSON.stringify(values))
}

// tests/fixtures/test-settings.json with "${FAKE_ORIGIN}" replaced: what the
// test build's pages use as their settings for that origin.
export function testSettingsFor(fakeOrigin) {
  const overlay = JSON.parse(readFileSync(path.join(repoRoot, 'tests', 'fixtures', 'test-settings.json'), 'utf8'))
  return Object.fromEntries(
    Object.entries(overlay).map(([k, v]) => [
      k,
      typeof v === 'string' ? v.split('${FAKE_ORIGIN}').join(fakeOrigin) : v,
    ]),
  )
}

const running = new Set()
const killAll = () => {
  for (const h of running) h.killGroupSync()
}
process.on('exit', killAll)
// On a signal, kill the hosts and then end as that signal would have.
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'])
  process.once(signal, () => {
    killAll()
    process.kill(process.pid, signal)
  })

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// [code, signal] once the process has exited and its output is read; a web
// engine process that still holds the pipes delays this by at most a second.
function exitOf(child) {
  return new Promise((resolve) => {
    let result
    const done = () => resolve(result)
    child.on('exit', (code, signal) => {
      result = [code, signal]
      setTimeout(done, 1000)
    })
    child.on('close', (code, signal) => {
      result ??= [code, signal]
      done()
    })
    child.on('error', () => {
      result ??= [null, null]
      setTimeout(done, 0)
    })
  })
}

function withTimeout(promise, ms, what) {
  let timer
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms)
  })
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer))
}

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.unref()
    server.on('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => resolve(port))
    })
  })
}

// One DevTools session on one page target.
class PageSession {
  constructor(ws, target, describeHost) {
    this.ws = ws
    this.target = target
    this.describeHost = describeHost
    this.nextId = 0
    this.waiters = new Map()
    this.eventListeners = new Map()
    this.closed = false
    Object.assign(
      this,
      inputHelpers(
        (method, params) => this.send(method, params),
        (e) => this.evaluate(e),
      ),
    )
    ws.addEventListener('message', (m) => {
      let data
      try {
        data = JSON.parse(typeof m.data === 'string' ? m.data : Buffer.from(m.data).toString())
      } catch {
        return
      }
      if (data.method) {
        for (const listener of this.eventListeners.get(data.method) ?? []) listener(data.params)
        return
      }
      const w = this.waiters.get(data.id)
      if (!w) return
      this.waiters.delete(data.id)
      if (data.error) w.reject(new Error(`DevTools ${w.method}: ${data.error.message}`))
      else w.resolve(data.result)
    })
    ws.addEventListener('close', () => {
      this.closed = true
      for (const w of this.waiters.values())
        w.reject(new Error(`DevTools connection closed during ${w.method}${this.describeHost()}`))
      this.waiters.clear()
    })
  }

  static async open(target, describeHost, timeoutMs = 10000) {
    if (typeof WebSocket === 'undefined') throw new Error('no global WebSocket: run node with --experimental-websocket')
    const ws = new WebSocket(target.webSocketDebuggerUrl)
    await withTimeout(
      new Promise((resolve, reject) => {
        ws.addEventListener('open', resolve, { once: true })
        ws.addEventListener('error', () => reject(new Error(`cannot connect to ${target.webSocketDebuggerUrl}`)), {
          once: true,
        })
      }),
      timeoutMs,
      `DevTools connect to ${target.url}`,
    )
    return new PageSession(ws, target, describeHost)
  }

  send(method, params = {}, timeoutMs = 15000) {
    if (this.closed) return Promise.reject(new Error(`DevTools connection closed${this.describeHost()}`))
    const id = ++this.nextId
    const reply = new Promise((resolve, reject) => this.waiters.set(id, { resolve, reject, method }))
    this.ws.send(JSON.stringify({ id, method, params }))
    return withTimeout(reply, timeoutMs, `DevTools ${method}${this.describeHost()}`).finally(() =>
      this.waiters.delete(id),
    )
  }

  async evaluate(expression, { timeoutMs = 15000 } = {}) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }, timeoutMs)
    if (r.exceptionDetails) {
      const d = r.exceptionDetails
      throw new Error(`page threw: ${d.exception?.description ?? d.text}`)
    }
    return r.result.value
  }

  // Sends one bridge request with argsJson as given and waits for its reply.
  async request(name, argsJson, { timeoutMs = 15000 } = {}) {
    const expression = `(() => {
      const ipc = window.__velbrook_ipc;
      if (!ipc) throw new Error('window.__velbrook_ipc is missing');
      let h = window.__velbrook_harness;
      if (!h) {
        h = window.__velbrook_harness = { pending: new Map(), next: 0 };
        ipc.onReply((id, ok, payload) => {
          const done = h.pending.get(id);
          if (done) { h.pending.delete(id); done({ ok, payload }); }
        });
      }
      return new Promise((resolve) => {
        const id = '__harness_' + (++h.next);
        h.pending.set(id, resolve);
        ipc.request(id, ${JSON.stringify(name)}, ${argsJson === undefined ? 'undefined' : JSON.stringify(argsJson)});
      });
    })()`
    const { ok, payload } = await this.evaluate(expression, { timeoutMs })
    let value
    try {
      value = JSON.parse(payload)
    } catch {
      value = payload
    }
    if (ok) return { ok, value, payload }
    // A refusal is {code, message}: its message as the value, beside its code.
    return { ok, value: value?.message ?? value, code: value?.code, payload }
  }

  invoke(name, args = {}, options = {}) {
    return this.request(name, JSON.stringify(args), options)
  }

  // DevTools events of this page (after enabling their domain with send()).
  on(method, listener) {
    if (!this.eventListeners.has(method)) this.eventListeners.set(method, new Set())
    this.eventListeners.get(method).add(listener)
    return () => this.eventListeners.get(method).delete(listener)
  }

  // A PNG of the page as it is drawn now.
  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' })
    const png = Buffer.from(data, 'base64')
    if (file) {
      mkdirSync(path.dirname(file), { recursive: true })
      writeFileSync(file, png)
    }
    return png
  }

  // Polls `expression` until it gives a truthy value; resolves with it.
  async waitFor(expression, { timeoutMs = 10000, intervalMs = 50 } = {}) {
    const deadline = Date.now() + timeoutMs
    let last
    while (Date.now() < deadline) {
      try {
        last = await this.evaluate(expression)
        if (last) return last
      } catch (e) {
        last = e.message
      }
      await sleep(intervalMs)
    }
    throw new Error(`not true within ${timeoutMs} ms: ${expression} (last: ${JSON.stringify(last)})`)
  }

  close() {
    if (!this.closed) this.ws.close()
    this.closed = true
  }
}

class Host {
  constructor(child, { home, ownHome, port }) {
    this.child = child
    this.pid = child.pid
    this.home = home
    this.port = port
    this.ownHome = ownHome
    this.out = []
    this.err = []
    this.code = undefined
    this.signal = undefined
    this.sessions = new Set()
    // The signal is known as soon as the process has ended, before its output pipes close.
    this.processExit = new Promise((resolve) =>
      child.on('exit', (code, signal) => {
        this.signal = signal
        resolve(code)
      }),
    )
    this.exitPromise = exitOf(child).then(([code, signal]) => {
      this.code = code
      this.signal = signal
      return code
    })
    child.stdout.on('data', (d) => this.out.push(d))
    child.stderr.on('data', (d) => this.err.push(d))
    child.on('error', (e) => this.err.push(Buffer.from(`spawn failed: ${e.message}\n`)))
  }

  stdout() {
    return Buffer.concat(this.out).toString()
  }
  stderr() {
    return Buffer.concat(this.err).toString()
  }
  exited() {
    return this.code !== undefined
  }
  exitCode() {
    return this.code
  }
  exitSignal() {
    return this.signal
  }

  describe() {
    if (!this.exited()) return ''
    const tail = this.stderr().split('\n').slice(-15).join('\n')
    return ` (host exited: code ${this.code}, signal ${this.signal}; stderr tail:\n${tail})`
  }

  async waitForExit(ms = 15000) {
    return withTimeout(this.exitPromise, ms, `waiting for the host (pid ${this.pid}) to exit`)
  }

  async waitForProcessExit(ms = 15000) {
    return withTimeout(this.processExit, ms, `waiting for the host process (pid ${this.pid}) to end`)
  }

  async pages() {
    const res = await fetch(`http://127.0.0.1:${this.port}/json/list`, { signal: AbortSignal.timeout(5000) })
    return res.json()
  }

  async waitForPage(predicate, timeoutMs = 30000) {
    const deadline = Date.now() + timeoutMs
    let lastError
    while (Date.now() < deadline) {
      if (this.exited()) throw new Error(`host ended before the page appeared${this.describe()}`)
      try {
        const found = (await this.pages()).find((t) => t.type === 'page' && predicate(t))
        if (found) return found
      } catch (e) {
        lastError = e // the DevTools server is not up yet
      }
      await sleep(100)
    }
    throw new Error(`no matching page within ${timeoutMs} ms${lastError ? ` (${lastError.message})` : ''}`)
  }

  async connectPage(targetOrPredicate, timeoutMs = 30000) {
    const target =
      typeof targetOrPredicate === 'function' ? await this.waitForPage(targetOrPredicate, timeoutMs) : targetOrPredicate
    const session = await PageSession.open(target, () => this.describe())
    this.sessions.add(session)
    return session
  }

  // Waits until the page has loaded and its bridge is connected.
  async waitUntilReady(session, timeoutMs, bridge = true) {
    const deadline = Date.now() + timeoutMs
    let last = 'not tried'
    while (Date.now() < deadline) {
      if (this.exited()) throw new Error(`host ended before the page was ready${this.describe()}`)
      try {
        const ready = await session.evaluate(
          `(async () => {
            if (${bridge}) {
              if (!window.__velbrook_ipc) return 'no __velbrook_ipc';
              await window.__velbrook_ipc.ready;
            }
            return document.readyState;
          })()`,
          { timeoutMs: Math.max(1000, deadline - Date.now()) },
        )
        if (ready === 'complete') return
        last = ready
      } catch (e) {
        last = e.message
      }
      await sleep(100)
    }
    throw new Error(`main page not ready within ${timeoutMs} ms (last: ${last})${this.describe()}`)
  }

  killGroupSync(signal = 'SIGKILL') {
    try {
      process.kill(-this.pid, signal) // the host and its web engine processes
    } catch {
      /* already gone */
    }
  }

  closeSessions() {
    for (const s of this.sessions) s.close()
    this.sessions.clear()
  }

  async stop({ graceMs = 5000 } = {}) {
    this.closeSessions()
    if (!this.exited()) {
      try {
        process.kill(this.pid, 'SIGTERM')
      } catch {
        /* gone */
      }
      try {
        await this.waitForExit(graceMs)
      } catch {
        this.killGroupSync()
        await this.waitForExit(5000).catch(() => {})
      }
    }
    this.killGroupSync() // leftovers of the web engine
    running.delete(this)
    if (this.ownHome) rmSync(this.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
    return this.code
  }
}

// A new home stands for a new user of the machine. The session's keyring
// outlives the homes, and a start without a stored user takes up a sign-in
// the credential store still holds: the one an earlier host stored is
// forgotten first. (The credential store's entries carry the program's
// identifier as their server.)
function forgetStoredSignIn() {
  try {
    execFileSync('secret-tool', ['clear', 'server', APP_IDENTIFIER], { stdio: 'ignore', timeout: 10000 })
  } catch {
    // no keyring on this session, or nothing stored
  }
}

export function makeHome() {
  forgetStoredSignIn()
  return mkdtempSync(path.join(tmpdir(), 'velbrook-e2e-'))
}

// Removes a test's home when the test ends. A test's after-hooks run in the
// order they were added, so this one, added before the hosts of the home
// were started, would run while they still write into it: it stops them first.
export function removeHomeAfter(t, home) {
  t.after(async () => {
    await Promise.all([...running].filter((host) => host.home === home).map((host) => host.stop()))
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })
}

// The host's environment: HOME and the per-user folders inside `homeDir`.
function hostEnv(homeDir, env) {
  const dirs = {
    XDG_CONFIG_HOME: path.join(homeDir, '.config'),
    XDG_DATA_HOME: path.join(homeDir, '.local', 'share'),
    XDG_CACHE_HOME: path.join(homeDir, '.cache'),
    XDG_RUNTIME_DIR: path.join(homeDir, '.runtime'),
    TMPDIR: path.join(homeDir, '.tmp'),
  }
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true, mode: 0o700 })
  // The host's debug switch that prints the delivered texts: the tests read them.
  return {
    ...process.env,
    HOME: homeDir,
    ...dirs,
    QTWEBENGINE_DISABLE_SANDBOX: '1',
    VELBROOK_PRINT_PHRASE_TEXTS: '1',
    ...env,
  }
}

export async function startHost({
  home,
  env = {},
  args = [],
  fakeService,
  settings,
  binary = fakeService || settings ? testBuildBinary() : defaultBinary(),
  page = MAIN_PAGE_URL,
  bridge = true,
  readyTimeoutMs = 60000,
} = {}) {
  if (!process.env.DISPLAY && !env.DISPLAY)
    throw new Error('DISPLAY is not set: run under scripts/test, or start Xvfb + openbox and export DISPLAY')
  if (!existsSync(binary)) throw new Error(`host binary not found: ${binary} (build it or set VELBROOK_BINARY)`)

  const ownHome = !home
  const homeDir = home ?? makeHome()
  const port = await freePort()
  const childEnv = hostEnv(homeDir, { QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}`, ...env })
  if (fakeService || settings) {
    const fakeOrigin = typeof fakeService === 'string' ? fakeService : fakeService?.origin
    writeTestSettings(childEnv.XDG_CONFIG_HOME, { fakeOrigin, settings })
  }
  const child = spawn(binary, args, {
    env: childEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true, // own process group, so stop() reaches the web engine's processes too
  })
  const host = new Host(child, { home: homeDir, ownHome, port })
  running.add(host)

  try {
    const session = await host.connectPage((t) => t.url.startsWith(page), readyTimeoutMs)
    await host.waitUntilReady(session, readyTimeoutMs, bridge)
    host.main = session
  } catch (e) {
    await host.stop({ graceMs: 1000 })
    throw e
  }

  return {
    home: homeDir,
    pid: host.pid,
    port,
    invoke: (name, a, o) => host.main.invoke(name, a, o),
    request: (name, argsJson, o) => host.main.request(name, argsJson, o),
    evaluate: (expr, o) => host.main.evaluate(expr, o),
    waitFor: (expr, o) => host.main.waitFor(expr, o),
    send: (method, params, ms) => host.main.send(method, params, ms),
    on: (method, listener) => host.main.on(method, listener),
    screenshot: (file) => host.main.screenshot(file),
    // Input on the main page (see support/input.mjs): a selector or {x, y}.
    centerOf: (selector) => host.main.centerOf(selector),
    hover: (target) => host.main.hover(target),
    click: (target, o) => host.main.click(target, o),
    dblclick: (target, o) => host.main.dblclick(target, o),
    rightClick: (target, o) => host.main.rightClick(target, o),
    drag: (from, to, o) => host.main.drag(from, to, o),
    wheel: (target, deltaY) => host.main.wheel(target, deltaY),
    press: (combination, o) => host.main.press(combination, o),
    type: (text) => host.main.type(text),
    fill: (selector, text) => host.main.fill(selector, text),
    pages: () => host.pages(),
    waitForPage: (p, ms) => host.waitForPage(p, ms),
    connectPage: (t, ms) => host.connectPage(t, ms),
    stop: (o) => host.stop(o),
    waitForExit: (ms) => host.waitForExit(ms),
    waitForProcessExit: (ms) => host.waitForProcessExit(ms),
    exitCode: () => host.exitCode(),
    exitSignal: () => host.exitSignal(),
    exited: () => host.exited(),
    stdout: () => host.stdout(),
    stderr: () => host.stderr(),
  }
}

// Runs the binary to its end without waiting for any page (for start-up
// failures): resolves { code, signal, stdout, stderr }, killing its process
// group after timeoutMs. The same HOME rules as startHost().
export async function runHostToExit({
  home,
  env = {},
  args = [],
  binary = defaultBinary(),
  timeoutMs = 30000,
  onSpawn = () => {},
} = {}) {
  const ownHome = !home
  const homeDir = home ?? makeHome()
  const child = spawn(binary, args, {
    env: hostEnv(homeDir, env),
    stdio: ['ignore', 'pipe', 'pipe'],
    detached: true,
  })
  const out = []
  const err = []
  child.stdout.on('data', (d) => out.push(d))
  child.stderr.on('data', (d) => err.push(d))
  onSpawn(child)
  const killGroup = () => {
    try {
      process.kill(-child.pid, 'SIGKILL')
    } catch {
      /* gone */
    }
  }
  const timer = setTimeout(killGroup, timeoutMs)
  const [code, signal] = await exitOf(child)
  clearTimeout(timer)
  killGroup()
  if (ownHome) rmSync(homeDir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  return { code, signal, stdout: Buffer.concat(out).toString(), stderr: Buffer.concat(err).toString() }
}
