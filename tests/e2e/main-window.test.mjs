// The main window's frame in the real program: the close button hides the
// window and a second start brings it back with the page as it was; the
// always-on-top pin survives a restart; a load that fails at start reaches
// velbrook.log with its log text only.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { makeHome, runHostToExit, startHost, removeHomeAfter } from './harness.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { until, windowsOf } from './support/chat.mjs'

const isViewable = (window) =>
  execFileSync('xwininfo', ['-id', String(window)])
    .toString()
    .includes('Map State: IsViewable')
const isAbove = (window) =>
  execFileSync('xprop', ['-id', String(window), '_NET_WM_STATE'])
    .toString()
    .includes('_NET_WM_STATE_ABOVE')
const pressed = (host, testid) =>
  host.evaluate(`document.querySelector('[data-testid=${testid}]').getAttribute('aria-pressed')`)
const hooksReady = (host) => host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })

test('the close button hides the window; a second start shows it with the page unchanged', async (t) => {
  const host = await startHost()
  t.after(() => host.stop())
  const main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 15000, 'main window shown')
  await hooksReady(host)
  await host.click('[data-testid=settings-button]')
  await host.waitFor(`document.querySelector('[data-testid=settings-page]') !== null`)
  await host.evaluate(`window.__pageMark = 'still here'`)

  await host.click('[data-testid=close-button]')
  await until(() => !isViewable(main), 5000, 'hidden by the close button')
  assert.equal(host.exited(), false)

  const second = await runHostToExit({ home: host.home, timeoutMs: 20000 })
  assert.equal(second.code, 0, second.stderr)
  await until(() => isViewable(main), 5000, 'shown by the second start')
  assert.equal(await host.evaluate(`window.__pageMark`), 'still here')
  assert.equal(await host.evaluate(`document.querySelector('[data-testid=settings-page]') !== null`), true)
})

test('always on top, switched on in the title bar, survives a restart', async (t) => {
  const home = makeHome()
  removeHomeAfter(t, home)
  const first = await startHost({ home })
  const firstMain = await until(() => windowsOf(first.pid, 'Velbrook')[0], 15000, 'main window shown')
  await hooksReady(first)
  assert.equal(await pressed(first, 'always-on-top-button'), 'false')
  await first.click('[data-testid=always-on-top-button]')
  await until(() => isAbove(firstMain), 5000, 'kept above by the pin')
  // Stopping it at once: the orderly quit lets the web engine write local storage.
  await first.stop()

  const second = await startHost({ home })
  t.after(() => second.stop())
  const main = await until(() => windowsOf(second.pid, 'Velbrook')[0], 15000, 'main window shown again')
  await hooksReady(second)
  await until(() => isAbove(main), 5000, 'above after the restart')
  assert.equal(await pressed(second, 'always-on-top-button'), 'true')
})

test('a load that fails at start writes its log text and its cause to velbrook.log', async (t) => {
  const service = await startFakeService()
  t.after(() => service.stop())
  const cause = 'database exploded in shard 7'
  service.addFault({ method: 'GET', path: '/categories', status: 500, body: { success: false, message: cause } })
  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await hooksReady(host)
  // Sign in as a stored user, then start the page again: its loads now go to the service.
  await host.evaluate(`localStorage.setItem('user', JSON.stringify({ id: 'user-log-1', email: 'log@example.test' }))`)
  await host.send('Page.reload')
  await hooksReady(host)

  const log = path.join(host.home, '.local', 'share', 'tw.kestrune.velbrook', 'logs', 'velbrook.log')
  const text = await until(
    () =>
      existsSync(log) && readFileSync(log, 'utf8').includes('Failed to load categories:') && readFileSync(log, 'utf8'),
    10000,
    'the log line',
  )
  const line = text.split('\n').find((l) => l.includes('Failed to load categories:'))
  assert.match(line, /\[ERROR\]\[webview\] Failed to load categories: /)
  assert.ok(line.endsWith(cause), `the line ends with the failure's cause: ${line}`)
  assert.ok(service.requests.some((r) => r.path === '/categories'))
})
