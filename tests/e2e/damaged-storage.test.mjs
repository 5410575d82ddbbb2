// The web engine's storage folder damaged between two runs of a signed-in
// user: the library database without its CURRENT file and with its tables
// cut short, and in the second case the local storage's log cut short too
// (the stored user is lost with it). The program starts signed in, reads the
// library from the service and says once that the local copy was damaged.
// With only the local storage's log cut short it starts signed in also
// without the service, shows the library it holds and names once the
// settings that were reset.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { readdirSync, rmSync, statSync, truncateSync } from 'node:fs'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { shot } from './support/look.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { exists, rowOf } from './support/page-expressions.mjs'
import { chooseOption } from './support/select.mjs'

const NOTICE = 'The copy of your library on this computer was damaged and has been read again from the service.'
const SETTINGS_RESET = 'The settings stored on this computer were damaged; these are back at their defaults:'

// Every toast text the page shows from now on.
const TOAST_RECORDER = `(() => {
  window.__seenToasts = []
  new MutationObserver(() => {
    for (const node of document.querySelectorAll('[data-testid=toast-message]')) {
      const text = node.textContent
      if (text && window.__seenToasts.at(-1) !== text) window.__seenToasts.push(text)
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true })
})()`

// The LevelDB folders below `dir` whose name ends in `suffix`.
function levelDbFolders(dir, suffix) {
  const found = []
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (!entry.isDirectory()) continue
    const full = path.join(dir, entry.name)
    if (entry.name.endsWith(suffix)) found.push(full)
    else found.push(...levelDbFolders(full, suffix))
  }
  return found
}

// Cuts every table and log of a LevelDB folder to half its size.
function truncateTables(folder) {
  for (const name of readdirSync(folder).filter((n) => /\.(ldb|log)$/.test(n))) {
    const file = path.join(folder, name)
    truncateSync(file, Math.floor(statSync(file).size / 2))
  }
}

const DAMAGES = [
  {
    what: 'a library database without CURRENT and with its tables cut short',
    damage(webStorage) {
      const [database] = levelDbFolders(webStorage, '.indexeddb.leveldb')
      assert.ok(database, 'the library database was written')
      rmSync(path.join(database, 'CURRENT'))
      truncateTables(database)
    },
  },
  {
    what: 'that, and a local storage log cut short',
    damage(webStorage) {
      DAMAGES[0].damage(webStorage)
      const localStorage = levelDbFolders(webStorage, 'leveldb').filter((f) => f.includes('Local Storage'))
      assert.ok(localStorage.length > 0, 'the local storage was written')
      for (const folder of localStorage) truncateTables(folder)
    },
  },
]

let service
const hosts = []
before(async () => {
  service = await startFakeService()
})
after(async () => {
  for (const host of hosts) await host.stop()
  await service?.stop()
})

for (const [n, { what, damage }] of DAMAGES.entries()) {
  test(`${what}: still signed in, the library from the service, the notice once`, async () => {
    const home = makeHome()
    const account = service.signIn({ email: `damaged-${n}@example.test`, display_name: 'Damaged Store' })
    const id = (k) => `${account.user.id}-p${k}`
    const groupId = `${account.user.id}-g1`
    service.library.seed(account.user.id, {
      groups: [{ id: groupId, name: 'Kept', sort_order: 1 }],
      phrases: ['first', 'second'].map((text, i) => ({ id: id(i + 1), group_id: groupId, text, sort_order: i + 1 })),
    })
    const first = await startHost({ home, fakeService: service })
    hosts.push(first)
    await signInWithTokens(first, account)
    await first.waitFor(exists(rowOf(id(2))), { timeoutMs: 20000 })
    assert.equal(await first.stop(), 0, 'the first run quits in order')

    service.library.seed(account.user.id, {
      phrases: [{ id: id(3), group_id: groupId, text: 'from the service', sort_order: 3 }],
    })
    damage(path.join(home, '.local', 'share', 'tw.kestrune.velbrook', 'webview'))

    // The start-up's read of the service waits until the toasts are recorded.
    let recording
    service.addFault({ method: 'GET', path: '/categories', until: new Promise((r) => (recording = r)) })
    const host = await startHost({ home, fakeService: service })
    hosts.push(host)
    await host.evaluate(TOAST_RECORDER)
    recording()
    await host.waitFor(exists(rowOf(id(3))), { timeoutMs: 30000 })
    assert.ok(await host.evaluate(exists(rowOf(id(1)))), 'the whole library')
    assert.equal(
      await host.evaluate(`document.querySelector('[data-testid=display-name]').textContent`),
      'Damaged Store',
    )
    assert.ok(await host.evaluate(exists('[data-testid=logout]')), 'signed in')
    await host.waitFor(`window.__seenToasts.includes(${JSON.stringify(NOTICE)})`, { timeoutMs: 20000 })
    await shot(host, `damaged-storage-${n}`)
    const seen = await host.evaluate('window.__seenToasts')
    assert.equal(seen.filter((text) => text === NOTICE).length, 1, `the notice once: ${JSON.stringify(seen)}`)
    assert.equal(await host.stop(), 0)
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })
}

// Only the local storage's log cut short, after a theme was chosen: the
// stored user is lost with it, the library database is whole.
for (const offline of [false, true]) {
  test(`a local storage log cut short, ${offline ? 'offline' : 'online'}: still signed in, the library shown, the reset settings named once`, async (t) => {
    const home = makeHome()
    const account = service.signIn({ email: `damaged-ls-${offline}@example.test`, display_name: 'Lost Settings' })
    const id = (k) => `${account.user.id}-p${k}`
    const groupId = `${account.user.id}-g1`
    service.library.seed(account.user.id, {
      groups: [{ id: groupId, name: 'Kept', sort_order: 1 }],
      phrases: ['first', 'second'].map((text, i) => ({ id: id(i + 1), group_id: groupId, text, sort_order: i + 1 })),
    })
    const first = await startHost({ home, fakeService: service })
    hosts.push(first)
    await signInWithTokens(first, account)
    await first.waitFor(exists(rowOf(id(2))), { timeoutMs: 20000 })
    await first.click('[data-testid=settings-button]')
    await first.waitFor(`!!document.querySelector('[data-testid=theme]')?.offsetParent`)
    await chooseOption(first, '[data-testid=theme]', 'dark')
    await first.waitFor(`document.documentElement.classList.contains('dark')`)
    assert.equal(await first.stop(), 0, 'the first run quits in order')

    const webStorage = path.join(home, '.local', 'share', 'tw.kestrune.velbrook', 'webview')
    const localStorage = levelDbFolders(webStorage, 'leveldb').filter((f) => f.includes('Local Storage'))
    assert.ok(localStorage.length > 0, 'the local storage was written')
    for (const folder of localStorage) truncateTables(folder)

    let recording
    service.addFault({ method: 'GET', path: '/categories', until: new Promise((r) => (recording = r)) })
    if (offline) service.addFault({ path: /./, drop: 'before', times: Infinity })
    t.after(() => service.clearFaults())
    const host = await startHost({ home, fakeService: service })
    hosts.push(host)
    await host.evaluate(TOAST_RECORDER)
    recording()
    await host.waitFor(exists(rowOf(id(2))), { timeoutMs: 30000 })
    assert.ok(await host.evaluate(exists(rowOf(id(1)))), 'the whole library')
    assert.equal(
      await host.evaluate(`document.querySelector('[data-testid=display-name]').textContent`),
      'Lost Settings',
    )
    assert.ok(await host.evaluate(exists('[data-testid=logout]')), 'signed in')
    assert.equal(
      await host.evaluate(`document.documentElement.classList.contains('dark')`),
      false,
      'the theme was reset',
    )
    const named = (text) => text.startsWith(SETTINGS_RESET) && text.includes('Theme')
    await host.waitFor(`window.__seenToasts.some((text) => text.startsWith(${JSON.stringify(SETTINGS_RESET)}))`, {
      timeoutMs: 20000,
    })
    await shot(host, `damaged-local-storage-${offline ? 'offline' : 'online'}`)
    const seen = await host.evaluate('window.__seenToasts')
    assert.equal(seen.filter(named).length, 1, `the reset settings named once: ${JSON.stringify(seen)}`)
    assert.equal(await host.stop(), 0)
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })
}
