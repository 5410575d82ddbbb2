// Files the user asks for on a disk that is full: an export through the save
// dialog and the import template's copy (written at the first click when the
// start could not) fail with the cause named, and
// leave no file where the user asked for one (an earlier file at that path
// keeps its bytes). Once there is room again, the same clicks write them.
// A disk that runs full part of the way through an export leaves the earlier
// backup at that path as it was.
// The home is a 64 MB file system, filled after the start; mounting it needs
// root, without which the test says so and skips.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { answerFileDialog } from './support/file-dialog.mjs'
import { until, windowsOf } from './support/chat.mjs'
import { shot } from './support/look.mjs'
import { fakeOpener } from './support/recording-opener.mjs'
import { fill, fillLeaving, freeSpace, tryMount } from './support/small-disk.mjs'
import { exists } from './support/page-expressions.mjs'

const byTestId = (id) => `[data-testid="${id}"]`
const DISK_FULL_EXPORT = 'Export failed: the disk is full.'
const DISK_FULL_TEMPLATE = 'The import template cannot be written: the disk is full.'
const TEMPLATE_NAME = 'import_template_1.1.xlsx'

// Every toast text since the last call, also one replaced soon after it appeared.
const TOAST_RECORDER = `(() => {
  window.__seenToasts = []
  new MutationObserver(() => {
    for (const node of document.querySelectorAll('${byTestId('toast-message')}')) {
      const text = node.textContent
      if (text && window.__seenToasts.at(-1) !== text) window.__seenToasts.push(text)
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true })
})()`

let host
let home
let out
let opener
let mainWindow
let mountRefusal = ''

async function untilToast(text) {
  const seen = []
  try {
    await until(
      async () => {
        seen.push(...(await host.evaluate('window.__seenToasts.splice(0)')))
        return seen.includes(text)
      },
      30000,
      `the toast "${text}"`,
    )
  } catch (error) {
    const output = host.stdout().split('\n').slice(-25).join('\n')
    throw new Error(`${error.message}; seen: ${JSON.stringify(seen)}; the output ends:\n${output}`)
  }
}

async function exportTo(file) {
  await host.click(byTestId('export'))
  await answerFileDialog(host, mainWindow, file)
}

const appData = () => path.join(home, '.config', 'tw.kestrune.velbrook')
// The data folder's entries that are the template or a leftover of writing it.
const templateEntries = () => readdirSync(appData()).filter((name) => name.includes('import_template'))

before(async () => {
  home = makeHome()
  mountRefusal = tryMount(home)
  if (mountRefusal) return
  opener = fakeOpener(home)
  out = path.join(home, 'out')
  mkdirSync(out)
  host = await startHost({ home, env: { PATH: `${opener.bin}:${process.env.PATH}` } })
  await host.waitFor(exists(byTestId('settings-button')))
  mainWindow = await until(() => windowsOf(host.pid, 'Velbrook')[0], 15000, 'the main window')
  await host.evaluate(TOAST_RECORDER)
  await host.click(byTestId('settings-button'))
  await host.waitFor(exists(byTestId('export')))
})

after(async () => {
  await host?.stop()
  if (!mountRefusal) execFileSync('umount', ['-l', home])
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('on a full disk an export and the template copy say so and leave no file; with room they are written', async (t) => {
  if (mountRefusal) return t.skip(`no 64 MB file system as the home: ${mountRefusal}`)
  const earlier = path.join(out, 'earlier.xlsx')
  writeFileSync(earlier, 'the earlier backup')
  // The start wrote the template; without it the click writes it first.
  await until(() => templateEntries().length === 1, 15000, 'the template of the start')
  rmSync(path.join(appData(), TEMPLATE_NAME))
  assert.equal(fill(home), 0, 'the file system is full')

  for (const [file, before] of [
    [path.join(out, 'backup.json'), null],
    [earlier, 'the earlier backup'],
  ]) {
    await exportTo(file)
    await untilToast(DISK_FULL_EXPORT)
    if (before === null) assert.equal(existsSync(file), false, `${file} was left`)
    else assert.equal(readFileSync(file, 'utf8'), before, `${file} changed`)
    assert.deepEqual(readdirSync(out), ['earlier.xlsx'], 'nothing half-written beside it')
  }

  await host.click(byTestId('import-template'))
  await untilToast(DISK_FULL_TEMPLATE)
  await shot(host, 'full-disk-template')
  assert.deepEqual(templateEntries(), [])
  assert.equal(opener.opened(), '')

  freeSpace(home)
  const file = path.join(out, 'backup.json')
  await exportTo(file)
  await untilToast('Export successful!')
  assert.equal(JSON.parse(readFileSync(file, 'utf8')).settings.language, 'en')
  await host.click(byTestId('import-template'))
  await until(() => opener.opened().includes(TEMPLATE_NAME), 15000, 'the template opened')
  assert.deepEqual(templateEntries(), [TEMPLATE_NAME])
  assert.ok(statSync(path.join(appData(), TEMPLATE_NAME)).size > 4000, 'the whole template')
})

test('a disk that runs full while an export writes leaves the earlier backup at that path untouched', async (t) => {
  if (mountRefusal) return t.skip(`no 64 MB file system as the home: ${mountRefusal}`)
  // The backup the case before wrote with room.
  const file = path.join(out, 'backup.json')
  const earlier = readFileSync(file)
  const left = fillLeaving(home, 8192)
  t.after(() => freeSpace(home))
  assert.ok(left > 0 && left < earlier.length, `${left} bytes free for an export of ${earlier.length} bytes`)

  await exportTo(file)
  await untilToast(DISK_FULL_EXPORT)
  assert.ok(readFileSync(file).equals(earlier), 'the earlier backup keeps its bytes')
  assert.deepEqual(readdirSync(out).sort(), ['backup.json', 'earlier.xlsx'], 'nothing half-written beside it')
  assert.match(host.stdout(), /file: cannot write .*backup\.json.*No space left on device \(errno 28\)/)
})
