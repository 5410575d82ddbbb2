// One order everywhere after a drag: a drop in the search view and one in
// the group after the search is cleared each reach the service as exactly
// the order the user made from the rows shown, and the rows on screen, the
// local copy, the service and a restart agree after each step. Dragged with
// the mouse over DevTools.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { useFakeService } from './support/fake-service.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { nativeDrag } from './support/native-drag.mjs'
import { storedRecords } from './support/stored-records.mjs'
import { until } from './support/chat.mjs'
import { exists, rowOf, textOf } from './support/page-expressions.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const shownPhraseIds = `[...document.querySelectorAll('[data-phrase-id]')].map((e) => e.dataset.phraseId)`
const showsRows = (ids) => `JSON.stringify(${shownPhraseIds}) === ${JSON.stringify(JSON.stringify(ids))}`
const byOrder = (records) => [...records].sort((x, y) => x.sort_order - y.sort_order).map((r) => r.id)

test('a drag in the search view and one after clearing it: rows, local copy, service and restart agree', async (t) => {
  const fake = await useFakeService(t)
  const { service } = fake
  const account = service.signIn({ email: `order-${Date.now()}@example.test`, display_name: 'Orla Order' })
  const userId = account.user.id
  const groupId = `${userId}-g`
  const [a, b, c, d] = ['a', 'b', 'c', 'd'].map((name) => `${userId}-${name}`)
  service.library.seed(userId, {
    groups: [{ id: groupId, name: 'Notes', sort_order: 1 }],
    phrases: [a, b, c, d].map((id, i) => ({ id, group_id: groupId, sort_order: i + 1, text: `note ${'abcd'[i]}` })),
  })
  const home = fake.home()
  const host = await fake.start({ home })
  await signInWithTokens(host, account)
  await host.waitFor(`${textOf('[data-testid=display-name]')} === 'Orla Order'`, { timeoutMs: 20000 })
  await host.waitFor(showsRows([a, b, c, d]), { timeoutMs: 20000 })

  // Rows on screen, the local copy and the service all hold `ids`.
  const agree = async (ids, step) => {
    await host.waitFor(showsRows(ids), { timeoutMs: 10000 }).catch(async () => {
      assert.deepEqual(await host.evaluate(shownPhraseIds), ids, `${step}: rows on screen`)
    })
    const stored = await host.evaluate(storedRecords(`VelbrookDB_${userId}`, ['phrases']))
    assert.deepEqual(byOrder(stored.phrases), ids, `${step}: local copy`)
    const onService = [...service.library.phrases.values()].filter((p) => p.group_id === groupId)
    assert.deepEqual(byOrder(onService), ids, `${step}: service`)
  }
  const reorders = () => service.requestsTo('PUT', '/phrases/reorder').map((r) => r.body.orders)

  await host.click('[data-testid=search]')
  await host.type('note')
  await host.waitFor(`${textOf('[data-testid=search-banner]')} === 'Global Search Results (4 results)'`)
  await host.click('[data-testid=toggle-sort]')
  await host.waitFor(exists(`${rowOf(d)} .drag-handle`))
  service.clearRequests()
  await nativeDrag(host, `${rowOf(d)} .drag-handle`, rowOf(b))
  await until(() => reorders().length > 0, 10000, 'the reorder at the service')
  assert.deepEqual(reorders(), [
    [
      { id: a, sort_order: 1 },
      { id: d, sort_order: 2 },
      { id: b, sort_order: 3 },
      { id: c, sort_order: 4 },
    ],
  ])
  console.log('SEARCH ROWS', JSON.stringify(await host.evaluate(shownPhraseIds)))
  await sleep(2000)

  await host.click('[data-testid=clear-search]')
  await host.waitFor(exists('[data-testid=category-header]'))
  await agree([a, d, b, c], 'the search cleared')

  // What the user sees now is a, d, b, c: c dropped on a goes first.
  service.clearRequests()
  await nativeDrag(host, `${rowOf(c)} .drag-handle`, rowOf(a))
  await until(() => reorders().length > 0, 10000, 'the second reorder at the service')
  await agree([c, a, d, b], 'the drag in the group')
  assert.deepEqual(reorders(), [
    [
      { id: c, sort_order: 1 },
      { id: a, sort_order: 2 },
      { id: d, sort_order: 3 },
      { id: b, sort_order: 4 },
    ],
  ])

  // Local storage reaches the disk up to 5 s after a change.
  await sleep(5500)
  await host.stop()
  const again = await fake.start({ home })
  await again.waitFor(exists(rowOf(a)), { timeoutMs: 20000 })
  assert.deepEqual(await again.evaluate(shownPhraseIds), [c, a, d, b], 'after the restart')
})
