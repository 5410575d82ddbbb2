// The library cache survives a crash during a sync: a user whose cache holds
// one library signs in through the page while the service holds another, and
// the program is killed (SIGKILL of its whole process group) at several
// moments after the service has answered the last page of phrases, that is
// while the cache is being replaced. After a restart the cache holds either
// the old library or the new one, every phrase's group exists, and the page
// shows the library's phrases.
//
// Needs a D-Bus session with a Secret Service for the credential store, as
// scripts/test provides.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { randomUUID } from 'node:crypto'
import { useFakeService } from './support/fake-service.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { storedRecords } from './support/stored-records.mjs'
import { exists } from './support/page-expressions.mjs'

const PASSWORD = 'Pw-cache-k1ll'
const PAGE_SIZE = 50
// Milliseconds between the last page's request reaching the service and the
// kill: the answer, its parsing, the cache write and its commit fall in here.
const KILL_DELAYS_MS = [0, 40, 80, 150, 300]

const shownPhraseIds = `[...document.querySelectorAll('[data-phrase-id]')].map((e) => e.dataset.phraseId)`
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// The identifiers in the user's cache, and the groups its phrases point at.
const CACHE = (name) => `${storedRecords(name, ['categories', 'groups', 'phrases'])}.then((stored) => {
  const { categories = [], groups = [], phrases = [] } = stored ?? {}
  return {
    categories: categories.map((c) => c.id).sort(),
    groups: groups.map((g) => g.id).sort(),
    phrases: phrases.map((p) => p.id).sort(),
    phraseGroups: [...new Set(phrases.map((p) => p.group_id))],
  }
})`

// A library on the service: one category, and groups in the default
// category (the one the page opens with), each with its phrases; answers the
// sorted identifiers.
function seedLibrary(service, userId, { groups, phrasesPerGroup }) {
  const library = { categories: [{ id: randomUUID(), name: 'Work' }], groups: [], phrases: [] }
  for (let g = 0; g < groups; g++) {
    const groupId = randomUUID()
    library.groups.push({ id: groupId, name: `Group ${g + 1}`, category_id: null, sort_order: g + 1 })
    for (let p = 0; p < phrasesPerGroup; p++)
      library.phrases.push({
        id: randomUUID(),
        group_id: groupId,
        title: `Phrase ${g + 1}.${p + 1}`,
        text: `Text ${p + 1}`,
        sort_order: p + 1,
      })
  }
  service.library.seed(userId, library)
  const sorted = (list) => list.map((record) => record.id).sort()
  return { categories: sorted(library.categories), groups: sorted(library.groups), phrases: sorted(library.phrases) }
}

async function waitUntil(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs
  while (Date.now() < deadline) {
    if (check()) return
    await sleep(2)
  }
  throw new Error(`${what}: not within ${timeoutMs} ms`)
}

for (const delayMs of KILL_DELAYS_MS) {
  test(`a sign-in sync killed ${delayMs} ms after the last page leaves a whole library that the page shows`, async (t) => {
    const fake = await useFakeService(t)
    const { service } = fake
    const home = fake.home()
    const account = service.signIn({
      email: `cache-${delayMs}@example.test`,
      password: PASSWORD,
      display_name: 'Cache User',
    })
    const { user } = account
    const cacheName = `VelbrookDB_${user.id}`
    const oldLibrary = seedLibrary(service, user.id, { groups: 4, phrasesPerGroup: 20 })

    // The old library reaches the cache as a signed-in start reads it.
    const first = await fake.start({ home })
    await signInWithTokens(first, account)
    await first.waitFor(exists('[data-phrase-id]'), { timeoutMs: 20000 })
    await first.waitFor(`(${CACHE(cacheName)}).then((c) => c.phrases.length === ${oldLibrary.phrases.length})`, {
      timeoutMs: 20000,
    })

    // The service now holds a new library; the user signs in again through
    // the page (as a guest first), which replaces the cache.
    service.library.clearOwned(user.id)
    const newLibrary = seedLibrary(service, user.id, { groups: 12, phrasesPerGroup: 100 })
    const lastPage = String(Math.ceil(newLibrary.phrases.length / PAGE_SIZE))
    // Signed out as the page does it: the stored user and the tokens gone (a
    // start without a stored user would take up tokens still stored).
    await first.evaluate(`localStorage.removeItem('user')`)
    for (const name of ['access_token', 'refresh_token'])
      assert.equal((await first.invoke('plugin:credentials|delete', { name })).ok, true)
    await first.send('Page.reload')
    await first.waitFor(exists('[data-testid=login]'), { timeoutMs: 20000 })
    await first.click('[data-testid=login]')
    await first.waitFor(exists('[data-testid=email-login]'))
    await first.click('[data-testid=email-login]')
    await first.waitFor(exists('[data-testid=email-dialog]'))
    await first.fill('#auth-email', user.email)
    await first.fill('#auth-password', PASSWORD)
    service.clearRequests()
    await first.click('[data-testid=email-submit]')
    await waitUntil(
      () => service.requests.some((r) => r.method === 'GET' && r.path === '/phrases' && r.query.page === lastPage),
      30000,
      'the last page of phrases requested',
    )
    await sleep(delayMs)
    process.kill(-first.pid, 'SIGKILL') // the host and its web engine processes
    await first.waitForExit(10000).catch(() => {})

    // Restarted and signed in, with the service silent, so that what the
    // page shows comes from the cache the kill left.
    for (const path of ['/categories', '/groups', '/phrases'])
      service.addFault({ method: 'GET', path, stall: 'head', times: 1000 })
    const second = await fake.start({ home })
    const cache = await second.evaluate(CACHE(cacheName))
    const side = cache.phrases[0] && newLibrary.phrases.includes(cache.phrases[0]) ? newLibrary : oldLibrary
    t.diagnostic(`the cache holds the ${side === newLibrary ? 'new' : 'old'} library`)
    assert.deepEqual(
      { categories: cache.categories, groups: cache.groups, phrases: cache.phrases },
      side,
      'the cache holds one whole library, never parts of two',
    )
    for (const groupId of cache.phraseGroups)
      assert.ok(cache.groups.includes(groupId), `the group ${groupId} of a phrase exists`)

    await signInWithTokens(second, account)
    await second.waitFor(exists('[data-phrase-id]'), { timeoutMs: 20000 })
    const shown = await second.evaluate(shownPhraseIds)
    assert.ok(shown.length > 0)
    for (const id of shown) assert.ok(side.phrases.includes(id), `the shown phrase ${id} is of the cached library`)
  })
}
