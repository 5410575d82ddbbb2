// A local copy marked stale is never an empty library: a signed-in home on a
// 64 MB file system filled to its last byte, where an edit is taken by the
// service while its local write fails (the copy is marked stale); space is
// freed and the program quits in order. The next start, with the service out
// of reach, shows the 10 phrases as the copy holds them and says once that
// they may be behind; so does a start at which the service answers 500.
// Mounting the file system needs root (scripts/test-session runs the tests
// as root where it can); without it the test says so and skips.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { rmSync } from 'node:fs'
import { makeHome, startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { storedRecords } from './support/stored-records.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { fill, freeSpace, tryMount } from './support/small-disk.mjs'
import { exists, rowOf } from './support/page-expressions.mjs'

const BEHIND =
  'The service could not be read: your library is shown as this computer last kept it and may be behind. ' +
  'It will be refreshed when the service answers again.'
const FULL = 'Could not save on this computer: the disk is full.'
const COUNT = 10

// Every text the toast line shows from now on, in order.
const TOAST_RECORDER = `(() => {
  window.__toasts = []
  const note = () => {
    const text = document.querySelector('[data-testid=toast-message]')?.textContent ?? ''
    if (text && window.__toasts.at(-1) !== text) window.__toasts.push(text)
  }
  note()
  new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true })
})()`
const shownTexts = `[...document.querySelectorAll('[data-phrase-id] [data-testid=text]')].map((t) => t.textContent)`

test('a stale local copy is shown with one notice when the service cannot be read or answers 500', async (t) => {
  const home = makeHome()
  const refusal = tryMount(home)
  t.after(() => {
    if (!refusal) execFileSync('umount', ['-l', home])
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })
  if (refusal) return t.skip(`no 64 MB file system as the home: ${refusal}`)
  const service = await startFakeService()
  t.after(() => service.stop())
  const account = service.signIn({ email: 'stale-copy@example.test', display_name: 'Stale Copy' })
  const id = (n) => `${account.user.id}-p${n}`
  const texts = Array.from({ length: COUNT }, (_, n) => `phrase ${n + 1}`)
  service.library.seed(account.user.id, {
    groups: [{ id: `${account.user.id}-g`, name: 'Kept', sort_order: 1 }],
    phrases: texts.map((text, n) => ({ id: id(n + 1), group_id: `${account.user.id}-g`, text, sort_order: n + 1 })),
  })
  const hosts = []
  const start = async () => {
    const host = await startHost({ home, fakeService: service })
    hosts.push(host)
    return host
  }
  t.after(async () => {
    for (const host of hosts) await host.stop()
  })

  // An earlier run keeps the library on this computer.
  const earlier = await start()
  await signInWithTokens(earlier, account)
  await earlier.waitFor(exists(rowOf(id(COUNT))), { timeoutMs: 20000 })
  assert.equal(await earlier.stop(), 0, 'the earlier run quits in order')

  // On the full disk the service takes an edit that the local copy misses.
  assert.equal(fill(home), 0, 'the file system is full before the start')
  const full = await start()
  await full.waitFor(exists(rowOf(id(COUNT))), { timeoutMs: 30000 })
  await full.evaluate(TOAST_RECORDER)
  await full.rightClick(rowOf(id(1)))
  await full.click('[data-menu-entry=edit]')
  await full.waitFor(exists('[data-testid=phrase-modal]'))
  await full.click('[data-testid=phrase-modal] [data-testid=text]')
  await full.press('Ctrl+a')
  // Larger than a page of the file system: the write cannot fit in the slack of one.
  await full.send('Input.insertText', { text: `edited on a full disk ${'x'.repeat(4500)}` })
  await full.click('[data-testid=phrase-modal] [data-testid=submit]')
  await full.waitFor(`window.__toasts.some((text) => text.startsWith(${JSON.stringify(FULL)}))`, { timeoutMs: 20000 })
  assert.match(service.library.phrases.get(id(1)).text, /^edited on a full disk/, 'the service took the edit')
  freeSpace(home)
  // The mark waits for room like every local-storage write on the full disk.
  await full.waitFor(`localStorage.getItem('library_cache_stale:VelbrookDB_${account.user.id}') === 'true'`, {
    timeoutMs: 10000,
  })
  assert.equal(await full.stop(), 0, 'the quit is orderly')

  const copy = texts // the local copy as it was before the edit
  for (const [name, fault] of [
    ['the service out of reach', { path: /./, drop: 'before', times: Infinity }],
    ['the service answering 500', { path: /./, status: 500, body: { success: false }, times: Infinity }],
  ]) {
    service.clearFaults()
    service.addFault(fault)
    const host = await start()
    await host.evaluate(TOAST_RECORDER)
    await host
      .waitFor(`document.querySelectorAll('[data-phrase-id]').length === ${COUNT}`, { timeoutMs: 30000 })
      .catch(async (error) => {
        const stored = await host.evaluate(storedRecords(`VelbrookDB_${account.user.id}`, ['phrases']))
        assert.fail(
          `${name}: ${error.message}; the page shows ${JSON.stringify(await host.evaluate(shownTexts))}, ` +
            `the local copy holds ${stored?.phrases.length} phrases`,
        )
      })
    assert.deepEqual(await host.evaluate(shownTexts), copy, `${name}: the local copy as it is`)
    await host.waitFor(`window.__toasts.includes(${JSON.stringify(BEHIND)})`, { timeoutMs: 10000 }).catch(async () => {
      assert.fail(`${name}: the toast line showed ${JSON.stringify(await host.evaluate('window.__toasts'))}`)
    })
    assert.equal(await host.evaluate(exists('[data-testid=empty]')), false, `${name}: no empty-library text`)
    assert.equal(await host.stop(), 0, `${name}: the quit is orderly`)
  }
  service.clearFaults()
})
