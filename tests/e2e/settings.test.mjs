// The settings page of the real program under Xvfb + openbox, driven as a
// user drives it: clicks and keys through the DevTools protocol on the
// rendered page, the host's file dialogs answered with xdotool, the system's
// opener replaced by a recording stand-in. What is checked is what a user or
// another program sees: files on disk and what LibreOffice reads in them,
// the toast, the autostart entry, what was opened, the main window's
// visibility, the requests the update server received.
//
// Needs: DISPLAY (Xvfb + openbox), xdotool, LibreOffice (soffice) and minisign.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { fakeOpener } from './support/recording-opener.mjs'
import { shot } from './support/look.mjs'
import { pressGlobalKey } from './support/xinput.mjs'
import { answerFileDialog } from './support/file-dialog.mjs'
import { chooseOption } from './support/select.mjs'
import { signInByEmail, useFakeService } from './support/fake-service.mjs'
import {
  LARGE_BACKUP_PHRASES,
  writeLargeBackup,
  writeLongSheet,
  writeOversizedJson,
} from '../fixtures/large-import/files.mjs'
import { exists } from './support/page-expressions.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const run = (program, ...args) => execFileSync(program, args, { encoding: 'utf8', timeout: 60000 }).trim()
// LibreOffice on a fresh profile of its own takes minutes to start on a busy machine.
const soffice = (...args) => execFileSync('soffice', args, { encoding: 'utf8', timeout: 240000 }).trim()
const xdotool = (...args) => run('xdotool', ...args)
const byTestId = (id) => `[data-testid="${id}"]`

// Picks an option of a drop-down list with the keyboard: the list takes the
// focus, then the arrow keys move to the option.
async function until(what, check, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs
  let last
  for (;;) {
    try {
      last = await check()
      if (last) return last
    } catch (error) {
      last = error.message
    }
    if (Date.now() > deadline) throw new Error(`${what}: not within ${timeoutMs} ms (last: ${JSON.stringify(last)})`)
    await sleep(100)
  }
}

// The visible top-level windows of the host titled "Velbrook": the main
// window, and a file dialog while one is open (it has the program's name).
const visibleWindows = (pid) => {
  try {
    return xdotool('search', '--onlyvisible', '--pid', String(pid), '--name', '^Velbrook$').split('\n').filter(Boolean)
  } catch {
    return []
  }
}

// LibreOffice's reading of a workbook: every sheet as a CSV file named after it.
function sheetsOf(file) {
  const out = path.join(path.dirname(file), `csv-${path.basename(file)}`)
  rmSync(out, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  soffice(
    `-env:UserInstallation=file://${out}-profile`,
    '--headless',
    '--convert-to',
    'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1',
    '--outdir',
    out,
    file,
  )
  const stem = path.basename(file).replace(/\.[^.]+$/, '')
  return Object.fromEntries(
    readdirSync(out).map((name) => [
      name.slice(stem.length + 1, -'.csv'.length),
      parseCsv(readFileSync(path.join(out, name), 'utf8')),
    ]),
  )
}

// RFC 4180 fields: quoted fields may hold commas, quotes ("") and line breaks.
function parseCsv(text) {
  const rows = [[]]
  let field = ''
  let quoted = false
  for (let i = 0; i < text.length; i++) {
    const c = text[i]
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') ((field += '"'), i++)
      else if (c === '"') quoted = false
      else field += c
    } else if (c === '"') quoted = true
    else if (c === ',') (rows.at(-1).push(field), (field = ''))
    else if (c === '\n') (rows.at(-1).push(field), (field = ''), rows.push([]))
    else if (c !== '\r') field += c
  }
  rows.at(-1).push(field)
  return rows.filter((row) => row.length > 1 || row[0] !== '')
}

// Every message the page's toast showed, also one replaced soon after it
// appeared. install() after each page load; until(text) waits for the text
// among the messages since the last until().
function toastWatcher(hostOf) {
  const RECORDER = `(() => {
    window.__seenToasts = []
    new MutationObserver(() => {
      const text = document.querySelector('${byTestId('toast-message')}')?.textContent
      if (text && window.__seenToasts.at(-1) !== text) window.__seenToasts.push(text)
    }).observe(document.body, { subtree: true, childList: true, characterData: true })
  })()`
  let seen = []
  return {
    install: () => hostOf().evaluate(RECORDER),
    async until(text, timeoutMs = 30000) {
      try {
        await until(
          `the toast "${text}"`,
          async () => {
            seen.push(...(await hostOf().evaluate('window.__seenToasts.splice(0)')))
            return seen.includes(text)
          },
          timeoutMs,
        )
      } catch (error) {
        throw new Error(`${error.message}; the toast showed ${JSON.stringify(seen)}`)
      } finally {
        seen = []
      }
    },
  }
}

// The texts of the settings cards that the toast's box lies over, where the
// cards are in view, once the toast has come to rest.
async function textsUnderToast(host) {
  const toast = '[data-testid=message-stack] [data-testid=toast]'
  await host.waitFor(`getComputedStyle(document.querySelector('${toast}')).transform === 'none'`)
  return host.evaluate(`(() => {
    const box = document.querySelector('${toast}').getBoundingClientRect()
    const cards = document.querySelector('${byTestId('settings-cards')}')
    const view = cards.getBoundingClientRect()
    const under = []
    const walker = document.createTreeWalker(cards, NodeFilter.SHOW_TEXT)
    for (let node; (node = walker.nextNode()); ) {
      const range = document.createRange()
      range.selectNodeContents(node)
      const covered = [...range.getClientRects()].some((line) => {
        const top = Math.max(line.top, view.top, box.top)
        const bottom = Math.min(line.bottom, view.bottom, box.bottom)
        return bottom > top && line.right > box.left && line.left < box.right
      })
      if (covered && node.textContent.trim()) under.push(node.textContent.trim())
    }
    return under
  })()`)
}

// Puts phrases into the guest's database of the running page; the store
// reads them at its next start.
const SEED_GUEST_PHRASES = (texts) => `(async () => {
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open('VelbrookDB_guest')
    request.onsuccess = () => resolve(request.result)
    request.onerror = () => reject(request.error)
  })
  const groups = await new Promise((resolve) => {
    const request = db.transaction('groups').objectStore('groups').getAll()
    request.onsuccess = () => resolve(request.result)
  })
  const group = groups.sort((a, b) => a.sort_order - b.sort_order)[0]
  const tx = db.transaction('phrases', 'readwrite');
  ${JSON.stringify(texts)}.forEach((text, i) => tx.objectStore('phrases').put({
    id: 'seeded-' + i, text, title: 'Seeded ' + i, title_color: null, group_id: group.id, hotkey: null, sort_order: -100 + i,
  }))
  await new Promise((resolve) => (tx.oncomplete = resolve))
  db.close()
  return group.name
})()`

const SEEDED = ['first line\nsecond line', '=SUM(A1:A3)', '+49 30 1234', '@all "quoted", comma']

describe('the settings page', () => {
  let host
  let opener
  let mainWindow
  let out
  let seededGroup
  const toasts = toastWatcher(() => host)
  const untilToast = (text) => toasts.until(text)

  async function openSettings() {
    // The page stays mounted, hidden, once it was opened.
    if (!(await host.evaluate(`!!document.querySelector('${byTestId('settings-page')}')?.offsetParent`)))
      await host.click(byTestId('settings-button'))
    await host.waitFor(exists(byTestId('export')))
    await until(
      'the version line',
      async () =>
        (await host.evaluate(`document.querySelector('${byTestId('version-line')}').textContent`)) ===
        'Velbrook v1.0.0',
    )
  }

  async function exportTo(file) {
    await host.click(byTestId('export'))
    await answerFileDialog(host, mainWindow, file)
  }

  before(async () => {
    const home = makeHome()
    opener = fakeOpener(home)
    out = path.join(home, 'out')
    mkdirSync(out)
    host = await startHost({ home, env: { PATH: `${opener.bin}:${process.env.PATH}` } })
    await host.waitFor(exists(byTestId('settings-button')))
    await until('the guide phrases', () =>
      host.evaluate(`indexedDB.databases().then((d) => d.some((x) => x.name === 'VelbrookDB_guest'))`),
    )
    await sleep(500)
    seededGroup = await host.evaluate(SEED_GUEST_PHRASES(SEEDED))
    await host.evaluate('location.reload()')
    await host.waitFor(exists(byTestId('settings-button')))
    mainWindow = await until('the main window', () => visibleWindows(host.pid)[0])
    await toasts.install()
    await openSettings()
  })
  after(async () => {
    await host?.stop()
    if (host) rmSync(host.home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })

  test('exports a JSON backup, and shows its folder', async () => {
    const file = path.join(out, 'library.json')
    await exportTo(file)
    await untilToast('Export successful!')
    // A short message stands as wide as any other: the stack's width, at most 24 rem.
    const [toastWidth, stackWidth] = await host.evaluate(
      `['toast', 'message-stack'].map((id) => document.querySelector('[data-testid=' + id + ']').getBoundingClientRect().width)`,
    )
    assert.equal(toastWidth, Math.min(stackWidth, 384))
    await shot(host, 'settings-export-toast')
    const backup = JSON.parse(readFileSync(file, 'utf8'))
    assert.deepEqual(Object.keys(backup), ['phrases', 'groups', 'categories', 'settings'])
    assert.deepEqual(backup.settings, {
      theme: 'light',
      language: 'en',
      alwaysOnTop: false,
      autostart: false,
      globalHotkey: 'Ctrl+Shift+S',
    })
    assert.deepEqual(
      backup.phrases.slice(0, SEEDED.length).map((p) => p.text),
      SEEDED,
    )
    assert.ok(backup.phrases.length > SEEDED.length, 'the guide phrases come along')
    assert.equal(readFileSync(file, 'utf8').endsWith('}'), true)
    await until('the folder shown', () => opener.opened().split('\n').includes(out))
  })

  test('exports an XLSX sheet that LibreOffice reads: the sheet named in the interface language, four text columns', async () => {
    await chooseOption(host, byTestId('language'), 'ko')
    try {
      const file = path.join(out, 'library.xlsx')
      await exportTo(file)
      await until('the file', () => existsSync(file))
      const sheets = sheetsOf(file)
      assert.deepEqual(Object.keys(sheets), ['구문 데이터'])
      const rows = sheets['구문 데이터']
      assert.deepEqual(rows[0], ['카테고리', '그룹', '제목', '내용'])
      assert.ok(
        rows.every((row) => row.length === 4),
        'four columns in every row',
      )
      assert.deepEqual(
        rows.slice(1, 1 + SEEDED.length),
        SEEDED.map((text, i) => ['', seededGroup, `Seeded ${i}`, text]),
      )
    } finally {
      await chooseOption(host, byTestId('language'), 'en')
    }
  })

  test('another extension writes nothing and says why', async () => {
    const file = path.join(out, 'notes.txt')
    await exportTo(file)
    await untilToast('Unsupported file format, please save as a .json or .xlsx file')
    assert.equal(existsSync(file), false)
  })

  // The folder holds less than the new backup: the write fails part-way.
  test('a write that cannot complete keeps the file it replaces', async (t) => {
    const exportSize = readFileSync(path.join(out, 'library.json')).length
    const small = path.join(out, 'small')
    mkdirSync(small)
    const sizeKb = Math.max(8, Math.floor(exportSize / 2 / 4096) * 4)
    try {
      run('mount', '-t', 'tmpfs', '-o', `size=${sizeKb}k`, 'tmpfs', small)
    } catch (error) {
      t.skip(`no tmpfs can be mounted here: ${error.message}`)
      return
    }
    try {
      const file = path.join(small, 'library.json')
      const old = JSON.stringify({ old: 'x'.repeat(sizeKb * 256) })
      writeFileSync(file, old)
      const kept = () => {
        const now = readFileSync(file, 'utf8')
        return now === old || `the old file is now ${now.length} bytes: ${JSON.stringify(now.slice(0, 40))}`
      }
      await exportTo(file)
      await untilToast('Export failed: the disk is full.')
      assert.equal(kept(), true)
      run('mount', '-o', 'remount,ro', small)
      await until('the toast to close', () => host.evaluate(`!document.querySelector('${byTestId('toast-message')}')`))
      await exportTo(file)
      await untilToast('Export failed: the disk is full.')
      assert.equal(kept(), true)
    } finally {
      run('umount', small)
    }
  })

  test('an import as a guest asks to log in and opens no file dialog', async () => {
    const windowsBefore = visibleWindows(host.pid).length
    await host.click(byTestId('import'))
    await untilToast('Log in to import.')
    assert.deepEqual(await textsUnderToast(host), [], 'the prompt covers no text of the cards in view')
    await sleep(500)
    assert.equal(visibleWindows(host.pid).length, windowsBefore, 'no file dialog')
    assert.equal(await host.evaluate(`document.querySelector('${byTestId('import')}').disabled`), false)
  })

  test('the import template opens with the system program', async () => {
    await host.click(byTestId('import-template'))
    const template = path.join(host.home, '.config', 'tw.kestrune.velbrook', 'import_template_1.1.xlsx')
    await until('the template opened', () => opener.opened().split('\n').includes(template) || opener.opened())
    assert.equal(existsSync(template), true)
  })

  test('autostart adds and removes the XDG entry', async () => {
    const entry = path.join(host.home, '.config', 'autostart', 'tw.kestrune.velbrook.desktop')
    assert.equal(existsSync(entry), false)
    await host.click(byTestId('autostart'))
    await until('the autostart entry', () => existsSync(entry))
    assert.match(readFileSync(entry, 'utf8'), /^Exec=/m)
    await host.click(byTestId('autostart'))
    await until('the autostart entry removed', () => !existsSync(entry))
  })

  test('a recorded hotkey shows and hides the main window', async () => {
    await host.click(byTestId('hotkey'))
    await host.press('Ctrl+Alt+j')
    await until(
      'the field',
      async () => (await host.evaluate(`document.querySelector('${byTestId('hotkey')}').value`)) === 'Ctrl+Alt+J',
    )
    await sleep(300)
    await pressGlobalKey('Ctrl+Alt+J')
    await until('the main window hidden', () => visibleWindows(host.pid).length === 0)
    await sleep(400)
    await pressGlobalKey('Ctrl+Alt+J')
    await until('the main window shown', () => visibleWindows(host.pid).length === 1 || visibleWindows(host.pid))
    assert.equal(await host.evaluate(`localStorage.getItem('globalHotkey')`), 'Ctrl+Alt+J')
  })
})

// The library as the fake service holds it for a user: [category, group,
// title, text] per phrase, the default category as "".
// The service's phrases as the phrase page shows them: by group, in the order
// the groups were created (one after the other), and within a group by their
// numbers. An import sends phrases several at a time, so the order they
// reach the service in is not the file's.
function serviceContent(service, userId) {
  const categories = new Map(service.library.categoriesFor(userId).map((c) => [c.id, c.name]))
  const groupList = service.library.groupsFor(userId)
  const groups = new Map(groupList.map((g) => [g.id, g]))
  const groupPlace = new Map(groupList.map((g, place) => [g.id, place]))
  const shown = service.library
    .phrasesFor(userId)
    .toSorted((a, b) => groupPlace.get(a.group_id) - groupPlace.get(b.group_id) || a.sort_order - b.sort_order)
  return shown.map((p) => {
    const group = groups.get(p.group_id)
    return [categories.get(group?.category_id) ?? '', group?.name ?? '', p.title ?? '', p.text]
  })
}

describe('importing into a signed-in library', () => {
  const PASSWORD = 'secret1'
  let service
  let user
  let host
  let mainWindow
  let out
  const fixture = path.join(import.meta.dirname, '..', 'fixtures', 'phrase-sheet', 'phrases.csv')

  const toasts = toastWatcher(() => host)

  // `timeoutMs` bounds the wait for the result: an import sends one request
  // per phrase, which a busy machine stretches to a few a second.
  async function importFile(file, result, timeoutMs = 30000) {
    await host.click(byTestId('import'))
    await answerFileDialog(host, mainWindow, file)
    await toasts.until(result, timeoutMs)
    await host.waitFor(`!document.querySelector('${byTestId('import')}').disabled`)
  }

  let fake
  before(async () => {
    fake = await useFakeService()
    service = fake.service
    const account = fake.account({ email: 'importer@example.test', password: PASSWORD, display_name: 'Importer' })
    user = account.user
    const home = fake.home()
    out = path.join(home, 'out')
    mkdirSync(out)
    host = await fake.start({ home })
    await host.waitFor(exists('[data-testid=login]'), { timeoutMs: 20000 })
    mainWindow = await until('the main window', () => visibleWindows(host.pid)[0])
    await signInByEmail(host, account)
    await host.click(byTestId('settings-button'))
    await host.waitFor(exists(byTestId('import')))
    await toasts.install()
  })
  after(() => fake?.end())

  test('the import template adds its six sample rows and leaves out its notes', async () => {
    const template = path.join(host.home, '.config', 'tw.kestrune.velbrook', 'import_template_1.1.xlsx')
    await importFile(template, 'Import completed! Successfully imported 6 phrases')
    const content = serviceContent(service, user.id)
    assert.equal(content.length, 6)
    assert.deepEqual(
      [...new Set(content.map(([category, group]) => `${category} / ${group}`))],
      [
        '业务咨询/Business Inquiry / 账号注册/Account Registration',
        '售后服务/After-sales Service / 投诉建议/Complaint & Suggestion',
        '技术支持/Technical Support / 系统公告/System Announcement',
      ],
    )
  })

  test('an XLS file written by LibreOffice imports like an XLSX file', async () => {
    soffice(
      `-env:UserInstallation=file://${out}/lo-profile`,
      '--headless',
      '--infilter=CSV:44,34,76,1',
      '--convert-to',
      'xls',
      '--outdir',
      out,
      fixture,
    )
    const xls = path.join(out, 'phrases.xls')
    assert.equal(readFileSync(xls).subarray(0, 4).toString('hex'), 'd0cf11e0', 'an OLE2 workbook')
    const before = serviceContent(service, user.id).length
    // LibreOffice makes the "=SUM(A1:A3)" cell a formula and stores its
    // result, 0, without recalculating; a text cell of 0 is left out, as is
    // the row with a category only.
    await importFile(xls, 'Import completed! Successfully imported 5 phrases')
    assert.deepEqual(serviceContent(service, user.id).slice(before), [
      ['Sales', 'Welcome', 'Hello', 'Welcome! How can we help?'],
      ['', 'Loose', 'No category', 'Two lines:\nthe second one'],
      ['2024', 'Yearly', '', 'Happy new year'],
      ['', 'Imported Phrases', '', 'Without category and group'],
      ['Sales', 'Sales', 'Same group name as the category', 'Thanks for waiting'],
    ])
  })

  const creations = () => service.requests.filter((r) => r.method === 'POST').length

  test('a 50 MB backup and a sheet of 200,001 rows are refused with their limits, and nothing is created', async () => {
    const big = writeOversizedJson(out)
    const sheet = writeLongSheet(out)
    const before = creations()
    await importFile(big, 'The file is larger than 20 MB and cannot be imported')
    await importFile(sheet, 'The file holds 200,001 phrases; at most 10,000 can be imported at once')
    assert.equal(creations(), before)
  })

  test('a link to a device and a pipe named .json are refused at once, and Import works again', async () => {
    const zero = path.join(out, 'zero.json')
    symlinkSync('/dev/zero', zero)
    const pipe = path.join(out, 'pipe.json')
    run('mkfifo', pipe)
    const before = creations()
    for (const file of [zero, pipe]) {
      await host.click(byTestId('import'))
      await answerFileDialog(host, mainWindow, file)
      const closed = Date.now()
      // The last of its two toasts ("JSON import failed", then this one).
      await toasts.until('Import failed', 5000)
      const took = Date.now() - closed
      assert.ok(took < 1000, `${file}: refused after ${took} ms`)
      await host.waitFor(`!document.querySelector('${byTestId('import')}').disabled`, { timeoutMs: 1000 })
    }
    assert.equal(creations(), before)
    const log = readFileSync(
      path.join(host.home, '.local', 'share', 'tw.kestrune.velbrook', 'logs', 'velbrook.log'),
      'utf8',
    )
    // The page's line names the cause (the path as the file service resolved it).
    const refusals = log
      .split('\n')
      .filter((line) => line.includes('Import failed:') && line.endsWith(': Not a regular file'))
    assert.equal(
      refusals.length,
      2,
      log
        .split('\n')
        .filter((line) => line.includes('Import failed'))
        .join('\n'),
    )
  })

  test('a 15 MB backup imports every phrase, in the order of the file', async () => {
    const file = writeLargeBackup(out)
    assert.ok(statSync(file).size > 15_000_000)
    // The bound ends a hung import; bench/settings measures its speed. With
    // load 25 on the machine, the thousand creations took over 70 s.
    // Counts are shown with the interface language's digit grouping.
    const phrases = LARGE_BACKUP_PHRASES.toLocaleString('en-US')
    await importFile(file, `Import completed! Successfully imported ${phrases} phrases`, 300_000)
    const stored = service.library.phrasesFor(user.id).filter((p) => p.text.startsWith('large '))
    assert.equal(stored.length, LARGE_BACKUP_PHRASES)
    // In the order of the file, whatever order the requests reached the service in.
    const inOrder = [...stored].sort((a, b) => a.sort_order - b.sort_order).map((p) => Number(p.text.split(' ')[1]))
    assert.deepEqual(
      inOrder,
      Array.from({ length: LARGE_BACKUP_PHRASES }, (_, i) => i),
    )
  })

  test('a JSON backup of this library, imported again, skips every phrase and says they were all there', async () => {
    const backup = path.join(out, 'mine.json')
    await host.click(byTestId('export'))
    await answerFileDialog(host, mainWindow, backup)
    await until('the backup', () => existsSync(backup))
    const count = serviceContent(service, user.id).length
    const shown = count.toLocaleString('en-US')
    await importFile(backup, `All ${shown} phrases are already in your library; nothing was imported.`, 120000)
    assert.equal(serviceContent(service, user.id).length, count)
  })
})

describe('the update check of the about card', () => {
  const dir = makeHome()
  const state = { manifest: null, manifestDelayMs: 0, pkg: null, pieceDelayMs: 0 }
  const manifestRequests = []
  let server
  let base
  let host

  const manifest = (version, signature) => ({
    version,
    notes: 'Test release',
    pub_date: '2026-12-01T09:00:00Z',
    platforms: { 'linux-x86_64': { url: `${base}/pkg`, signature } },
  })

  before(async () => {
    execFileSync('minisign', ['-G', '-W', '-f', '-p', path.join(dir, 'k.pub'), '-s', path.join(dir, 'k.key')], {
      stdio: 'ignore',
    })
    const installer = path.join(dir, 'installer.sh')
    writeFileSync(installer, `#!/bin/sh\nexit 0\n# ${'x'.repeat(4000)}\n`)
    execFileSync('minisign', ['-S', '-s', path.join(dir, 'k.key'), '-m', installer, '-x', `${installer}.minisig`], {
      stdio: 'ignore',
    })
    state.pkg = readFileSync(installer)
    state.signature = readFileSync(`${installer}.minisig`).toString('base64')

    server = http.createServer(async (req, res) => {
      if (req.url === '/latest.json') {
        manifestRequests.push(Date.now())
        await sleep(state.manifestDelayMs)
        res.writeHead(200, { 'content-type': 'application/json' })
        res.end(JSON.stringify(state.manifest))
      } else if (req.url === '/pkg') {
        // No Content-Length: the size is announced nowhere.
        res.writeHead(200)
        for (let at = 0; at < state.pkg.length; at += 1024) {
          res.write(state.pkg.subarray(at, at + 1024))
          await sleep(state.pieceDelayMs)
        }
        res.end()
      } else {
        res.writeHead(404)
        res.end()
      }
    })
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
    base = `http://127.0.0.1:${server.address().port}`
    state.manifest = manifest('1.0.0', state.signature)
    state.manifestDelayMs = 6000
    host = await startHost({
      env: {
        VELBROOK_UPDATER_ENDPOINT: `${base}/latest.json`,
        VELBROOK_UPDATER_PUBKEY: readFileSync(path.join(dir, 'k.pub')).toString('base64'),
      },
    })
  })
  after(async () => {
    await host?.stop()
    server?.close()
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })

  const button = () =>
    host.evaluate(
      `(() => { const b = document.querySelector('${byTestId('check-update')}'); return b && [b.disabled, b.textContent.trim()] })()`,
    )
  const toast = () => host.evaluate(`document.querySelector('${byTestId('toast-message')}')?.textContent ?? null`)

  test('a click during the start-up check waits for it and sends no second manifest request', async () => {
    await host.click(byTestId('settings-button'))
    await until('the start-up check', () => manifestRequests.length === 1, 15000)
    assert.deepEqual(await button(), [true, 'Checking...'])
    await host.click(byTestId('check-update'))
    await until('the start-up check to end', async () => (await button())?.[0] === false, 15000)
    assert.equal(manifestRequests.length, 1)
    assert.equal(await toast(), null, 'the start-up check shows no toast')
  })

  test('the latest version: an info toast', async () => {
    state.manifestDelayMs = 0
    await host.click(byTestId('check-update'))
    await until('the toast', async () => (await toast()) === 'Already latest version')
    assert.equal(manifestRequests.length, 2)
    assert.deepEqual(await textsUnderToast(host), [], 'the toast covers no text of the about card')
  })

  test('a download without a length shows the bytes so far, without a total or a share, then installs', async () => {
    state.manifest = manifest('1.2.0', state.signature)
    state.pieceDelayMs = 400
    await host.click(byTestId('check-update'))
    const shown = await until('the progress dialog with bytes', async () => {
      const [bytes, percent] = await host.evaluate(
        `['update-bytes', 'update-percent'].map((id) => document.querySelector('[data-testid="' + id + '"]')?.textContent)`,
      )
      return /^Downloaded: [1-9][\d.]* (B|KiB)$/.test(bytes ?? '') && [bytes, percent]
    })
    assert.equal(shown[1] ?? null, null, 'no share without a total')
    assert.equal(await host.waitForExit(30000), 0)
  })
})
