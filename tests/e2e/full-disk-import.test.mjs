// A disk that fills while a 1,000-phrase import writes the local copy, at a
// point picked at random in each round; then space is freed, one phrase is
// edited, the program quits in order and starts without the service: the
// local copy is whole, as the service holds the library (nothing of it was
// torn by a write that reached the full disk). Three rounds here;
// full-disk-import-rounds.sh runs more (VELBROOK_FILL_ROUNDS).
// Mounting the file system needs root (scripts/test-session runs the tests
// as root where it can); without it the test says so and skips.
import { after, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { storedRecords } from './support/stored-records.mjs'
import { answerFileDialog } from './support/file-dialog.mjs'
import { windowsOf } from './support/chat.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { fillLeaving, freeBytes, freeSpace, tryMount } from './support/small-disk.mjs'
import { exists, rowOf } from './support/page-expressions.mjs'

const ROUNDS = Number(process.env.VELBROOK_FILL_ROUNDS ?? 3)
const IMPORTED = 1000
const SEEDED = 10
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

const outside = mkdtempSync(path.join(tmpdir(), 'velbrook-fill-import-'))
const backupFile = path.join(outside, 'thousand.json')
writeFileSync(
  backupFile,
  JSON.stringify({
    groups: [{ id: 'g', name: 'Imported' }],
    // A few hundred characters each, so the import's writes are of some size.
    phrases: Array.from({ length: IMPORTED }, (_, n) => ({
      text: `imported ${n + 1} ${'y'.repeat(300)}`,
      group_id: 'g',
    })),
  }),
)

let service
after(async () => {
  await service?.stop()
  rmSync(outside, { recursive: true, force: true })
})

// A failure's message stays readable.
function brief(value) {
  const text = JSON.stringify(value)
  return text.length > 600 ? `${text.slice(0, 600)}… (${text.length} characters)` : text
}

async function oneRound(round, t) {
  const home = makeHome()
  const refusal = tryMount(home)
  if (refusal) {
    rmSync(home, { recursive: true, force: true })
    return refusal
  }
  let host
  t.after(async () => {
    await host?.stop()
    execFileSync('umount', ['-l', home])
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })
  const account = service.signIn({ email: `fill-${round}@example.test`, display_name: `Fill ${round}` })
  const userId = account.user.id
  const groupId = `${userId}-g1`
  service.library.seed(userId, {
    groups: [{ id: groupId, name: 'Kept', sort_order: 1 }],
    phrases: Array.from({ length: SEEDED }, (_, i) => ({
      id: `${userId}-p${i + 1}`,
      group_id: groupId,
      text: `seeded ${i + 1}`,
      sort_order: i + 1,
    })),
  })
  const onService = () =>
    service.library
      .phrasesFor(userId)
      .map((p) => p.text)
      .sort()
  const stored = () =>
    host.evaluate(
      `${storedRecords(`VelbrookDB_${userId}`, ['phrases'])}.then((s) => s && s.phrases.map((p) => p.text).sort())`,
    )

  host = await startHost({ home, fakeService: service })
  await signInWithTokens(host, account)
  await host.waitFor(exists(rowOf(`${userId}-p${SEEDED}`)), { timeoutMs: 30000 })

  // The import, and the disk filled once the service has taken a number of
  // its phrases picked at random, leaving a random few pages up to 1 MiB:
  // the engine's writes then run out of room part of the way.
  const fillAfter = 20 + Math.floor(Math.random() * (IMPORTED - 100))
  const slack = Math.floor(Math.random() * 256) * 4096
  const posts = () => service.requestsTo('POST', '/phrases').length
  const postsBefore = posts()
  const mainWindow = windowsOf(host.pid, 'Velbrook')[0]
  await host.click('[data-testid=settings-button]')
  await host.waitFor(`!!document.querySelector('[data-testid=import]')?.offsetParent`)
  await host.click('[data-testid=import]')
  await answerFileDialog(host, mainWindow, backupFile)
  const deadline = Date.now() + 120000
  while (posts() - postsBefore < fillAfter && Date.now() < deadline) await sleep(5)
  const left = fillLeaving(home, slack)
  assert.ok(left <= slack, `round ${round}: ${left} bytes left free after ${posts() - postsBefore} phrases`)
  await host.waitFor(`!document.querySelector('[data-testid=import]').disabled`, { timeoutMs: 180000 })
  freeSpace(home)

  // An edit with room again: the copy takes writes and catches up.
  await host.click('[data-testid=settings-button]')
  await host.waitFor(exists(rowOf(`${userId}-p1`)))
  await host.rightClick(rowOf(`${userId}-p1`))
  await host.click('[data-menu-entry=edit]')
  await host.waitFor(exists('[data-testid=phrase-modal]'))
  await host.click('[data-testid=phrase-modal] [data-testid=text]')
  await host.press('Ctrl+a')
  await host.send('Input.insertText', { text: 'edited after the disk filled' })
  await host.click('[data-testid=phrase-modal] [data-testid=submit]')
  await host.waitFor(`!document.querySelector('[data-testid=phrase-modal]')`)
  const library = onService()
  assert.ok(library.includes('edited after the disk filled'), `round ${round}: the edit is on the service`)
  const caughtUp = Date.now() + 60000
  let copy
  do {
    copy = await stored()
    if (JSON.stringify(copy) === JSON.stringify(library)) break
    await sleep(200)
  } while (Date.now() < caughtUp)
  assert.equal(await host.stop(), 0, `round ${round}: the quit is orderly`)
  host = null

  // Without the service: the local copy is what the service holds.
  service.addFault({ path: /./, drop: 'before', times: Infinity })
  try {
    host = await startHost({ home, fakeService: service })
    const rows = `document.querySelectorAll('[data-phrase-id]').length`
    await host.waitFor(`${rows} > 0`, { timeoutMs: 30000 }).catch(() => {})
    const kept = await stored()
    assert.deepEqual(
      kept?.length,
      library.length,
      `round ${round} (filled after ${fillAfter} phrases leaving ${slack} bytes, ${freeBytes(home)} free now): the local copy holds ` +
        `${brief(kept?.slice(0, 5))} (${kept?.length} phrases), before the quit ${copy?.length}, the service ${library.length}`,
    )
    assert.deepEqual(kept, library, `round ${round}: the local copy holds the service's phrases`)
  } finally {
    service.clearFaults()
  }
  return ''
}

test('a disk that fills during an import leaves a whole local copy once space is freed', async (t) => {
  service = await startFakeService()
  for (let round = 1; round <= ROUNDS; round++) {
    let refusal = ''
    await t.test(`round ${round}`, async (rt) => {
      refusal = await oneRound(round, rt)
      if (refusal) rt.skip(`no 64 MB file system as the home: ${refusal}`)
    })
    if (refusal) break
  }
})
