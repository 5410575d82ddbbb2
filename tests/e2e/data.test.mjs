// The library's data layer in the real host: the guide phrases that start-up
// writes into "VelbrookDB_guest" survive a restart of the program, and a signed-in sync
// against the fake service fills "VelbrookDB_<id>" through the host's HTTP
// service and credential store.
//
// The front-end modules are built into one script (pointed at the fake
// service) and evaluated in the main page, so they run in the page's own
// origin, web engine and storage. Needs a D-Bus session with a Secret Service
// for the credential store, as scripts/test provides.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { makeHome, startHost, removeHomeAfter } from './harness.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { buildPageBundle } from '../fixtures/fake-service/page-bundle.mjs'
import { storedRecords } from './support/stored-records.mjs'

const ENTRY = `
import { createGuidePhrases } from '@web/db/guidePhrases'
import { getSyncService } from '@web/db/syncService'
import { getAccessToken, removeTokens, storeTokens } from '@web/api/tokens'
window.__velbrookData = { createGuidePhrases, getSyncService, getAccessToken, removeTokens, storeTokens }
`

// What a database holds; null where it does not exist (the read creates none).
const SUMMARY = (name) => `${storedRecords(name, ['categories', 'groups', 'phrases', 'sync_status'])}.then((stored) => {
  if (!stored) return null
  const { categories, groups, phrases, sync_status: status } = stored
  return {
    categories: categories.map((c) => c.id).sort(),
    groups: groups.map((g) => g.name).sort(),
    groupIds: groups.map((g) => g.id).sort(),
    phraseIds: phrases.map((p) => p.id).sort(),
    phraseGroups: [...new Set(phrases.map((p) => p.group_id))].length,
    status,
  }
})`

let service
let bundle

before(async () => {
  service = await startFakeService()
  bundle = await buildPageBundle({ entry: ENTRY, serviceOrigin: service.origin })
})

after(async () => {
  await service?.stop()
})

async function startWithModules(options) {
  const host = await startHost(options)
  await host.evaluate(bundle)
  return host
}

test('the guide phrases are written into VelbrookDB_guest and survive a restart', async (t) => {
  const home = makeHome()
  removeHomeAfter(t, home)

  // The main window's start-up writes them for a guest; wait until it has.
  const first = await startHost({ home })
  let written
  try {
    const deadline = Date.now() + 15000
    do {
      written = await first.evaluate(SUMMARY('VelbrookDB_guest'))
      if (written?.status.length && written.phraseIds.length === 65) break
      await new Promise((r) => setTimeout(r, 100))
    } while (Date.now() < deadline)
  } finally {
    await first.stop()
  }
  assert.deepEqual(
    written.groups,
    ['User Guide', '操作ガイド', '操作指南（简体）', '操作指南（繁體）', '사용 가이드'].sort(),
  )
  assert.equal(written.phraseIds.length, 65)
  assert.equal(written.phraseGroups, 5)
  assert.deepEqual(written.status, [{ key: 'guide_phrases_created', value: true }])

  const second = await startHost({ home })
  try {
    assert.deepEqual(await second.evaluate(SUMMARY('VelbrookDB_guest')), written)
    // A second start as guest creates nothing.
    await second.evaluate(bundle)
    await second.evaluate(`window.__velbrookData.createGuidePhrases('ko')`)
    assert.deepEqual(await second.evaluate(SUMMARY('VelbrookDB_guest')), written)
  } finally {
    await second.stop()
  }
})

test('a signed-in sync against the service fills VelbrookDB_<id>', async (t) => {
  const { user, access_token, refresh_token } = service.signIn({ email: 'sync@example.test' })
  const seeded = service.library.generate(user.id, { categories: 3, groupsPerCategory: 4, phrasesPerGroup: 30 })
  service.clearRequests()

  const host = await startWithModules()
  t.after(() => host.stop())

  await host.evaluate(`window.__velbrookData.storeTokens(${JSON.stringify({ access_token, refresh_token })})`)
  assert.equal(await host.evaluate(`window.__velbrookData.getAccessToken()`), access_token)
  assert.equal(await host.evaluate(`localStorage.getItem('access_token')`), null)

  await host.evaluate(`window.__velbrookData.getSyncService(${JSON.stringify(user.id)}).then((s) => s.syncAll(true))`, {
    timeoutMs: 60000,
  })

  const stored = await host.evaluate(SUMMARY(`VelbrookDB_${user.id}`))
  assert.deepEqual(stored.categories, seeded.categories.map((c) => c.id).sort())
  assert.deepEqual(stored.groupIds, seeded.groups.map((g) => g.id).sort())
  assert.deepEqual(stored.phraseIds, seeded.phrases.map((p) => p.id).sort())

  const pages = service.requestsTo('GET', '/phrases').map((r) => r.query.page)
  assert.deepEqual(pages, ['1', '2', '3', '4', '5', '6', '7', '8'])
  for (const request of service.requests) assert.equal(request.headers.authorization, `Bearer ${access_token}`)
})
