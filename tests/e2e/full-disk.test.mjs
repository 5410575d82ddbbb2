// A home on a 64 MB file system filled to its last byte before the start,
// with a library of 20 phrases stored by an earlier run: every change still
// reaches the service and is reported as saved there, the toast and the log
// say that the local copy could not be written because the disk is full;
// once space is freed, the next change is written locally again without a
// restart and the local copy catches up with what it missed, the settings
// changed on the full disk and after it are kept by the orderly quit, and an
// offline start shows the whole library; no phrase exists twice on the
// service. A disk that fills while the import creates its group stops it
// with the same text before any phrase is sent.
// Mounting the file system needs root (scripts/test-session runs the tests
// as root where it can); without it the test says so and skips.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { storedRecords } from './support/stored-records.mjs'
import { answerFileDialog } from './support/file-dialog.mjs'
import { windowsOf } from './support/chat.mjs'
import { chooseOption } from './support/select.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { fill, freeBytes, freeSpace, tryMount } from './support/small-disk.mjs'
import { exists, rowOf } from './support/page-expressions.mjs'

// The engine reports a write that failed on the full disk only as a closed
// connection (measured: "UnknownError: Connection is closing."); the text
// names the full disk as the storage folder's file system shows it.
const FULL = 'Could not save on this computer: the disk is full.'
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
// A change larger than a page of the file system, so that the database's
// write cannot fit in the slack of a page it already holds.
const long = (words) => `${words} ${'x'.repeat(4500)}`

// Replaces the editor's text as a paste does.
async function replaceText(text) {
  await host.click('[data-testid=phrase-modal] [data-testid=text]')
  await host.press('Ctrl+a')
  await host.send('Input.insertText', { text })
}

let service
let host
let home
let account
let mounted = false
let mountRefusal = ''
// The backup lies outside the full file system.
const outside = mkdtempSync(path.join(tmpdir(), 'velbrook-full-disk-'))
const backupFile = path.join(outside, 'twenty.json')

// Writes a backup of one group holding the given texts; answers its path.
function writeBackup(name, groupName, texts) {
  const file = path.join(outside, name)
  writeFileSync(
    file,
    JSON.stringify({ groups: [{ id: 'g', name: groupName }], phrases: texts.map((text) => ({ text, group_id: 'g' })) }),
  )
  return file
}

// Every line of the program's log files.
function logText() {
  const dir = path.join(home, '.local', 'share', 'tw.kestrune.velbrook', 'logs')
  try {
    return readdirSync(dir)
      .map((name) => readFileSync(path.join(dir, name), 'utf8'))
      .join('\n')
  } catch {
    return ''
  }
}

// The page's interval between two looks at the storage folder (web/host/storageFolder.ts).
const ROOM_LOOK_INTERVAL_MS = 1000

const toastTexts = `window.__seenToasts.splice(0)`
const TOAST_RECORDER = `(() => {
  window.__seenToasts = []
  new MutationObserver(() => {
    for (const node of document.querySelectorAll('[data-testid=toast-message]')) {
      const text = node.textContent
      if (text && !window.__seenToasts.includes(text)) window.__seenToasts.push(text)
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true })
})()`

// A failure's message stays readable: the phrases here are 4,500 characters
// each, and a message of megabytes stalls the test runner's output parser.
function brief(value) {
  const text = JSON.stringify(value)
  return text.length > 2000 ? `${text.slice(0, 2000)}… (${text.length} characters)` : text
}

const shownTexts = () =>
  host.evaluate(`[...document.querySelectorAll('[data-phrase-id] [data-testid=text]')].map((t) => t.textContent)`)

// The last lines of the program's output, without the request lines.
const outputEnd = (count) =>
  host
    .stdout()
    .split('\n')
    .filter((l) => !/API Re/.test(l))
    .slice(-count)
    .join('\n')

async function untilToast(text, timeoutMs = 20000) {
  const seen = []
  const deadline = Date.now() + timeoutMs
  while (Date.now() < deadline) {
    seen.push(...(await host.evaluate(toastTexts)))
    if (seen.some((t) => t.includes(text))) return seen
    await sleep(100)
  }
  const lastLines = outputEnd(30)
  const shown = await shownTexts()
  throw new Error(
    `no toast with ${JSON.stringify(text)}; the toast showed ${brief(seen)}; the service holds ${brief(onService())}, ` +
      `the page shows ${brief(shown)}, ${freeBytes(home)} bytes free, the engine estimates ` +
      `${JSON.stringify(await host.evaluate('navigator.storage.estimate().then(({ quota, usage }) => ({ quota, usage }))'))}; the output ends:\n${lastLines}`,
  )
}

const onService = () =>
  service.library
    .phrasesFor(account.user.id)
    .map((p) => p.text)
    .sort()
const storedTexts = () =>
  host.evaluate(
    `${storedRecords(`VelbrookDB_${account.user.id}`, ['phrases'])}.then((s) => s.phrases.map((p) => p.text).sort())`,
  )

const SEEDED = 20
const seededTexts = ['keep', 'edit me', 'delete me', ...Array.from({ length: SEEDED - 3 }, (_, n) => `phrase ${n + 4}`)]

before(async () => {
  writeBackup(
    path.basename(backupFile),
    'Disk',
    Array.from({ length: 20 }, (_, n) => `imported ${n + 1}`),
  )
  home = makeHome()
  mountRefusal = tryMount(home)
  mounted = mountRefusal === ''
  if (!mounted) return
  service = await startFakeService()
  account = service.signIn({ email: 'full-disk@example.test', display_name: 'Full Disk' })
  const groupId = `${account.user.id}-g1`
  service.library.seed(account.user.id, {
    groups: [{ id: groupId, name: 'Disk', sort_order: 1 }],
    phrases: seededTexts.map((text, i) => ({
      id: `${account.user.id}-p${i + 1}`,
      group_id: groupId,
      text,
      sort_order: i + 1,
    })),
  })
  // An earlier run stores the library on this computer.
  const earlier = await startHost({ home, fakeService: service })
  await signInWithTokens(earlier, account)
  await earlier.waitFor(exists(rowOf(`${account.user.id}-p${SEEDED}`)), { timeoutMs: 20000 })
  assert.equal(await earlier.stop(), 0, 'the earlier run quits in order')
  assert.equal(fill(home), 0, 'the file system is full before the start')
  host = await startHost({ home, fakeService: service })
  await host.waitFor(exists(rowOf(`${account.user.id}-p${SEEDED}`)), { timeoutMs: 30000 })
  await host.evaluate(TOAST_RECORDER)
})

after(async () => {
  await host?.stop()
  await service?.stop()
  if (mounted) execFileSync('umount', ['-l', home])
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  rmSync(outside, { recursive: true, force: true })
})

// Opens the settings page unless it is open.
async function openSettings() {
  if (!(await host.evaluate(`!!document.querySelector('[data-testid=theme]')?.offsetParent`)))
    await host.click('[data-testid=settings-button]')
  await host.waitFor(`!!document.querySelector('[data-testid=theme]')?.offsetParent`)
}

async function closeSettings(firstRow) {
  await host.click('[data-testid=settings-button]')
  await host.waitFor(exists(rowOf(firstRow)))
}

// Polls the local copy until it holds every text given.
async function untilStored(texts) {
  const deadline = Date.now() + 20000
  let stored
  do {
    stored = await storedTexts()
    if (texts.every((text) => stored.includes(text))) return stored
    await sleep(100)
  } while (Date.now() < deadline)
  assert.fail(`the local copy holds ${brief(stored)}, not all of ${brief(texts)}`)
}

test("on a disk full before the start every change is the service's, named as such; with room again the local copy and the settings catch up", async (t) => {
  if (!mounted) return t.skip(`no 64 MB file system as the home: ${mountRefusal}`)
  const id = (n) => `${account.user.id}-p${n}`
  const edited = long('edited on a full disk')
  const added = long('added on a full disk')
  assert.equal(fill(home), 0, 'the file system is still full')

  // Edit.
  await host.rightClick(rowOf(id(2)))
  await host.click('[data-menu-entry=edit]')
  await host.waitFor(exists('[data-testid=phrase-modal]'))
  await replaceText(edited)
  await host.click('[data-testid=phrase-modal] [data-testid=submit]')
  await untilToast(FULL)
  await host.waitFor(`!document.querySelector('[data-testid=phrase-modal]')`)
  await host.waitFor(
    `document.querySelector('${rowOf(id(2))} [data-testid=text]')?.textContent.includes('edited on a full disk')`,
  )

  // Add.
  await host.click('[data-testid=add-phrase]')
  await host.waitFor(exists('[data-testid=phrase-modal]'))
  await host.click('[data-testid=phrase-modal] [data-testid=group]')
  await host.type('Disk')
  await host.press('ArrowDown')
  await host.press('Enter')
  await replaceText(added)
  await host.click('[data-testid=phrase-modal] [data-testid=submit]')
  await untilToast(FULL)
  await host.waitFor(`!document.querySelector('[data-testid=phrase-modal]')`)

  // Import: it stops with the full-disk text before it creates anything.
  const mainWindow = windowsOf(host.pid, 'Velbrook')[0]
  await openSettings()
  await host.click('[data-testid=import]')
  await answerFileDialog(host, mainWindow, backupFile)
  const seen = await untilToast('The import stopped;', 30000)
  const report = seen.find((text) => text.includes('The import stopped;'))
  assert.equal(report, `${FULL} The import stopped; 0 of 20 phrases are saved on the service.`)
  await host.waitFor(`!document.querySelector('[data-testid=import]').disabled`, { timeoutMs: 30000 })
  // The log file lies on the full disk too; the same lines go to the output.
  assert.ok((host.stdout() + logText()).includes(`${FULL} QuotaExceededError`), 'the log line carries the error')
  const expected = [...seededTexts.filter((text) => text !== 'edit me'), edited, added].sort()
  assert.deepEqual(onService(), expected, 'the service holds the two changes and nothing of the import')

  // A setting changed on the full disk.
  await chooseOption(host, '[data-testid=language]', 'ja')
  await host.waitFor(`document.documentElement.lang === 'ja'`)
  await closeSettings(id(1))

  // Space again: the next change reaches the local copy, without a restart,
  // and the copy takes in what it missed.
  freeSpace(home)
  await host.rightClick(rowOf(id(1)))
  await host.click('[data-menu-entry=edit]')
  await host.waitFor(exists('[data-testid=phrase-modal]'))
  await replaceText('kept after freeing space')
  await host.click('[data-testid=phrase-modal] [data-testid=submit]')
  await host.waitFor(`!document.querySelector('[data-testid=phrase-modal]')`)
  const final = expected.map((text) => (text === 'keep' ? 'kept after freeing space' : text)).sort()
  assert.deepEqual(await untilStored(final), final)

  // A setting changed with room, then an orderly quit.
  await openSettings()
  await chooseOption(host, '[data-testid=theme]', 'dark')
  await host.waitFor(`document.documentElement.classList.contains('dark')`)
  // What the engine itself holds before the quit, for a failure's message.
  const heldBeforeQuit = await host.evaluate(
    `JSON.stringify([localStorage.getItem('locale'), localStorage.getItem('theme')])`,
  )
  assert.equal(await host.stop(), 0, 'the quit is orderly')

  // An offline start: the service cannot be reached.
  service.addFault({ path: /./, drop: 'before', times: Infinity })
  t.after(() => service.clearFaults())
  host = await startHost({ home, fakeService: service })
  try {
    await host.waitFor(`document.querySelectorAll('[data-phrase-id]').length === ${SEEDED + 1}`, { timeoutMs: 30000 })
  } catch (error) {
    const lines = outputEnd(40)
    const stored = await storedTexts().catch((e) => String(e))
    throw new Error(
      `${error.message}; the page shows ${brief(await shownTexts())}, the local copy holds ${brief(stored)}; the output ends:\n${lines}`,
    )
  }
  assert.deepEqual((await shownTexts()).sort(), final, 'the whole library with both edits and the new phrase')
  const kept = `the engine held [language, theme] ${heldBeforeQuit} before the quit`
  assert.equal(await host.evaluate(`document.documentElement.classList.contains('dark')`), true, `the theme; ${kept}`)
  // The stored language is shown once its catalog has arrived, which on a
  // busy machine can be after the rows.
  await host.waitFor(`document.documentElement.lang === 'ja'`, { timeoutMs: 10000 }).catch(async (error) => {
    const shown = await host.evaluate('document.documentElement.lang')
    assert.fail(`the language is ${JSON.stringify(shown)}, not "ja" (${error.message}); ${kept}`)
  })
  const texts = service.library.phrasesFor(account.user.id).map((p) => p.text)
  assert.equal(new Set(texts).size, texts.length, `no phrase twice on the service: ${brief(texts)}`)
  assert.equal(texts.length, SEEDED + 1)
})

test("a delete on a full disk is the service's, named as such", async (t) => {
  if (!mounted) return t.skip(`no 64 MB file system as the home: ${mountRefusal}`)
  service.clearFaults()
  const id = (n) => `${account.user.id}-p${n}`
  // The offline start's refresh went unanswered, after which the service
  // refuses that start's sign-in: a start with room signs in again.
  await host.stop()
  host = await startHost({ home, fakeService: service })
  account = service.signIn({ email: 'full-disk@example.test', display_name: 'Full Disk' })
  await signInWithTokens(host, account)
  await host.waitFor(exists(rowOf(id(3))), { timeoutMs: 30000 })
  await host.evaluate(TOAST_RECORDER)
  await openSettings()
  await chooseOption(host, '[data-testid=language]', 'en')
  await host.waitFor(`document.documentElement.lang === 'en'`)
  await closeSettings(id(1))
  assert.equal(fill(home), 0, 'the file system is full')
  t.after(() => freeSpace(home))
  // The page looks at the storage folder before a local write at most once a
  // second while it last found room; a delete within that second of the
  // language change reaches the engine, which may still fit it into its
  // log's slack. A user's right-click, menu and confirmation take longer.
  await sleep(ROOM_LOOK_INTERVAL_MS + 500)
  await host.rightClick(rowOf(id(3)))
  await host.click('[data-menu-entry=delete]')
  await host.click('[role=dialog] [data-testid=confirm]')
  await untilToast(FULL)
  await host.waitFor(`!document.querySelector('${rowOf(id(3))}')`)
  assert.ok(!onService().includes('delete me'), 'deleted on the service')
})

test('a disk that fills while the import creates its group stops it before any phrase is sent', async (t) => {
  if (!mounted) return t.skip(`no 64 MB file system as the home: ${mountRefusal}`)
  freeSpace(home)
  const total = 30
  // A group record larger than a page, as the phrases of the first case.
  const groupName = long('Held')
  const file = writeBackup(
    'held.json',
    groupName,
    Array.from({ length: total }, (_, n) => `held ${n + 1}`),
  )
  // The group's creation is held on the service until the disk is full.
  let answerGroup
  const groupAnswered = new Promise((resolve) => (answerGroup = resolve))
  service.addFault({ method: 'POST', path: '/groups', until: groupAnswered })
  const groupsAsked = service.requestsTo('POST', '/groups').length
  await host.evaluate(TOAST_RECORDER)
  const mainWindow = windowsOf(host.pid, 'Velbrook')[0]
  if (!(await host.evaluate(`!!document.querySelector('[data-testid=import]')?.offsetParent`)))
    await host.click('[data-testid=settings-button]')
  await host.waitFor(`!!document.querySelector('[data-testid=import]')?.offsetParent`)
  await host.click('[data-testid=import]')
  await answerFileDialog(host, mainWindow, file)
  const deadline = Date.now() + 60000
  while (service.requestsTo('POST', '/groups').length === groupsAsked && Date.now() < deadline) await sleep(50)
  assert.equal(fill(home), 0, 'the file system is full')
  answerGroup()
  // The toast may still show the last import's report when this one starts.
  const ending = `of ${total} phrases are saved on the service.`
  const seen = await untilToast(ending, 60000)
  await host.waitFor(`!document.querySelector('[data-testid=import]').disabled`, { timeoutMs: 60000 })
  assert.equal(
    seen.find((text) => text.includes(ending)),
    `${FULL} The import stopped; 0 of ${total} phrases are saved on the service.`,
  )
  const held = service.library.phrasesFor(account.user.id).filter((p) => p.text.startsWith('held ')).length
  assert.equal(held, 0, 'no phrase of the file on the service')
  const groups = service.library.groupsFor(account.user.id).filter((g) => g.name === groupName)
  assert.equal(groups.length, 1, 'the group once on the service')
})
