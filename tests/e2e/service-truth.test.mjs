// What the service holds is what the program reports: an import whose
// requests lose their answers says so and a second run creates exactly the
// missing phrases; a backup restored into an empty account keeps the file's
// order, also after a restart, whatever order the service lists things in.
// Driven through the rendered pages, against the fake service. Needs DISPLAY
// with a window manager, xdotool, and a Secret Service, as scripts/test-session gives.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import * as XLSX from '../../web/node_modules/@e965/xlsx/xlsx.mjs'
import { answerFileDialog } from './support/file-dialog.mjs'
import { until, windowsOf } from './support/chat.mjs'
import { signInByEmail, useFakeService } from './support/fake-service.mjs'
import { exists } from './support/page-expressions.mjs'

const byTestId = (id) => `[data-testid="${id}"]`
const PASSWORD = 'secret1'

// Every text the toast showed since the last call, with its kind.
const TOAST_RECORDER = `(() => {
  window.__seenToasts = []
  new MutationObserver(() => {
    const toast = document.querySelector('${byTestId('toast')}')
    const text = toast?.querySelector('${byTestId('toast-message')}')?.textContent
    if (text && window.__seenToasts.at(-1)?.text !== text) window.__seenToasts.push({ text, kind: toast.dataset.kind })
  }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true })
})()`

async function untilToast(host, match, timeoutMs = 60000) {
  const seen = []
  try {
    return await until(
      async () => {
        seen.push(...(await host.evaluate('window.__seenToasts.splice(0)')))
        return seen.find(({ text }) => (match instanceof RegExp ? match.test(text) : text === match))
      },
      timeoutMs,
      `a toast ${match}`,
    )
  } catch (error) {
    throw new Error(`${error.message}; the toast showed ${JSON.stringify(seen)}`)
  }
}

async function openSettings(host) {
  await host.click(byTestId('settings-button'))
  await host.waitFor(exists(byTestId('import')))
  await host.evaluate(TOAST_RECORDER)
}

async function importFile(host, file) {
  const mainWindow = await until(() => windowsOf(host.pid, 'Velbrook')[0], 20000, 'the main window')
  await host.click(byTestId('import'))
  await answerFileDialog(host, mainWindow, file)
}

const importIdle = (host) =>
  host.waitFor(`!document.querySelector('${byTestId('import')}').disabled`, { timeoutMs: 60000 })

// A fake service, a user signed in by e-mail on a home of their own, and the
// settings page open.
async function signedInOnSettings(email) {
  const fake = await useFakeService()
  try {
    const account = fake.account({ email, password: PASSWORD })
    const home = fake.home()
    const host = await fake.start({ home })
    await signInByEmail(host, account)
    await openSettings(host)
    return { fake, service: fake.service, host, user: account.user, home }
  } catch (error) {
    await fake.end()
    throw error
  }
}

describe('an import whose connection drops', () => {
  let fake, service, host, user, home
  before(async () => {
    ;({ fake, service, host, user, home } = await signedInOnSettings('dropped@example.test'))
  })
  after(() => fake?.end())

  test('counts what the service holds, and a second run creates exactly the missing phrases', async () => {
    const texts = Array.from({ length: 60 }, (_, i) => `dropped ${String(i + 1).padStart(2, '0')}`)
    const file = path.join(home, 'sixty.json')
    writeFileSync(
      file,
      JSON.stringify({ groups: [{ id: 'g', name: 'Sixty' }], phrases: texts.map((text) => ({ text, group_id: 'g' })) }),
    )
    const phrasePosts = () => service.requestsTo('POST', '/phrases').length
    // The 20th creation is stored and then its connection closes without an
    // answer; the 21st is stored and answered 500; the 22nd to 25th are
    // dropped before the service carries them out.
    service.addFault({ method: 'POST', path: '/phrases', skip: 19, afterStore: true, drop: 'after' })
    service.addFault({
      method: 'POST',
      path: '/phrases',
      afterStore: true,
      status: 500,
      body: { success: false, message: 'Internal error' },
    })
    service.addFault({ method: 'POST', path: '/phrases', drop: 'before', times: 4 })
    const listsBefore = service.requestsTo('GET', '/phrases').length

    await importFile(host, file)
    const report = await untilToast(host, /^Imported \d+ of 60/)
    await importIdle(host)
    const held = () => service.library.phrasesFor(user.id).map((p) => p.text)
    assert.ok(service.requestsTo('GET', '/phrases').length > listsBefore, 'the import read the service')
    // Up to six creations are in flight at once, so which phrases the faults
    // hit, and how many are missing, varies; the report must match what the
    // service holds, and no phrase is held twice.
    const missing = texts.filter((text) => !held().includes(text))
    assert.ok(missing.length > 0, `some phrases are missing after ${phrasePosts()} creations`)
    assert.equal(held().length, new Set(held()).size, 'no phrase is held twice')
    assert.deepEqual(report, {
      text:
        `Imported ${60 - missing.length} of 60; ${missing.length} could not be confirmed because the connection dropped — ` +
        'run the import again to finish; nothing will be created twice.',
      kind: 'error',
    })

    const postsBefore = phrasePosts()
    await importFile(host, file)
    await untilToast(host, `Imported ${missing.length} new phrases; ${60 - missing.length} were already there.`)
    await importIdle(host)
    assert.equal(phrasePosts() - postsBefore, missing.length)
    assert.deepEqual([...held()].sort(), [...texts].sort(), 'the service holds every phrase once')
    assert.equal(service.library.groupsFor(user.id).filter((g) => g.name === 'Sixty').length, 1)
  })
})

describe('a sheet import whose connection drops', () => {
  let fake, service, host, user, home
  before(async () => {
    ;({ fake, service, host, user, home } = await signedInOnSettings('sheet-dropped@example.test'))
  })
  after(() => fake?.end())

  test('says how many rows are stored and that a second import adds every row again, which it does', async () => {
    const texts = Array.from({ length: 60 }, (_, i) => `sheet row ${String(i + 1).padStart(2, '0')}`)
    const file = path.join(home, 'sixty.xlsx')
    const book = XLSX.utils.book_new()
    const rows = [['Category', 'Group', 'Title', 'Text'], ...texts.map((text) => ['Sheet', 'Sixty', '', text])]
    XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), 'Phrases')
    writeFileSync(file, XLSX.write(book, { type: 'buffer', bookType: 'xlsx' }))
    // The 10th creation is stored and its answer lost; the 11th is answered
    // 500 without being stored; from the 30th on the connection drops before
    // the service carries a creation out.
    service.addFault({ method: 'POST', path: '/phrases', skip: 9, afterStore: true, drop: 'after' })
    service.addFault({
      method: 'POST',
      path: '/phrases',
      status: 500,
      body: { success: false, message: 'Internal error' },
    })
    service.addFault({ method: 'POST', path: '/phrases', skip: 18, drop: 'before', times: 31 })
    const held = () => service.library.phrasesFor(user.id).map((p) => p.text)

    await importFile(host, file)
    const report = await untilToast(host, /rows are stored on the service/)
    await importIdle(host)
    assert.equal(held().length, 28)
    assert.deepEqual(report, {
      text:
        '28 of 60 rows are stored on the service; 31 could not be confirmed because the connection dropped. ' +
        'Importing the same sheet again adds all 60 rows again. The service failed on 1 more (status 500).',
      kind: 'error',
    })

    // As the report says: a second import adds all 60 rows again.
    const storedFirst = held()
    await importFile(host, file)
    // The first report may be seen again as the toast changes state: the
    // second import's own report is awaited by its text.
    await untilToast(host, 'Import completed! Successfully imported 60 phrases')
    await importIdle(host)
    assert.equal(held().length, 28 + 60)
    const counted = new Map()
    for (const text of held()) counted.set(text, (counted.get(text) ?? 0) + 1)
    for (const text of texts) assert.equal(counted.get(text), storedFirst.includes(text) ? 2 : 1, text)
    assert.equal(service.library.groupsFor(user.id).filter((g) => g.name === 'Sixty').length, 1)
  })
})

describe('a backup restored into an empty account', () => {
  let fake
  let account
  let host
  let home

  // What the phrase page shows: the category chips in order, and for each
  // category, chosen with a click, its groups with their phrases, in order.
  const CHIPS = `[...document.querySelectorAll('${byTestId('chip')}')].map((chip) => {
    const box = chip.getBoundingClientRect()
    return { name: chip.textContent.trim(), x: box.x + box.width / 2, y: box.y + box.height / 2 }
  })`
  const GROUPS = `[...document.querySelectorAll('[data-group-id]')].map((section) => ({
    group: section.querySelector('${byTestId('group-name')}')?.textContent.trim(),
    phrases: [...section.querySelectorAll('[data-phrase-id] ${byTestId('text')}')].map((t) => t.textContent.trim()),
  }))`
  // Choosing a category closes the chip row; it is opened again for each.
  async function openChips() {
    if (!(await host.evaluate(exists(byTestId('chips'))))) await host.click(byTestId('category-header'))
    await host.waitFor(exists(byTestId('chip')))
    return host.evaluate(CHIPS)
  }
  async function shown() {
    const result = []
    const count = (await openChips()).length
    for (let i = 0; i < count; i++) {
      const chip = (await openChips())[i]
      await host.click({ x: chip.x, y: chip.y })
      await host.waitFor(
        `[...document.querySelectorAll('${byTestId('group-name')}')].every((g) => g.textContent.trim().startsWith(${JSON.stringify(chip.name)}))`,
      )
      result.push({ category: chip.name, groups: await host.evaluate(GROUPS) })
    }
    return result
  }

  const names = ['Gamma', 'Alpha', 'Beta']
  const expected = names.map((category) => ({
    category,
    groups: names.map((group) => ({
      group: `${category} ${group}`,
      phrases: names.map((phrase) => `${category} ${group} ${phrase}`),
    })),
  }))

  before(async () => {
    fake = await useFakeService()
    // The service numbers every new record 0 and lists the newest first:
    // only the import's reorder and the page's sort give the file's order back.
    fake.service.setListOrder('newest-first')
    fake.service.setNewRecordOrder('zero')
    account = fake.account({ email: 'restore@example.test', password: PASSWORD })
    home = fake.home()
    mkdirSync(path.join(home, 'files'), { recursive: true })
  })
  after(() => fake?.end())

  test('gives back categories, groups and phrases in the order of the file, also after a restart', async () => {
    const backup = { categories: [], groups: [], phrases: [] }
    for (const category of names) {
      backup.categories.push({ id: `c-${category}`, name: category, color: '#3b82f6' })
      for (const group of names) {
        backup.groups.push({
          id: `g-${category}-${group}`,
          name: `${category} ${group}`,
          color: '#3b82f6',
          category_id: `c-${category}`,
        })
        for (const phrase of names)
          backup.phrases.push({ text: `${category} ${group} ${phrase}`, group_id: `g-${category}-${group}` })
      }
    }
    const file = path.join(home, 'files', 'ordered.json')
    writeFileSync(file, JSON.stringify(backup))

    host = await fake.start({ home })
    await signInByEmail(host, account)
    await openSettings(host)
    await importFile(host, file)
    await untilToast(host, 'Import completed! Successfully imported 27 phrases')
    await importIdle(host)
    await host.click(byTestId('settings-button'))
    await host.waitFor(exists(byTestId('category-header')))
    assert.deepEqual(await shown(), expected)

    await host.stop()
    host = await fake.start({ home })
    await host.waitFor(exists('[data-testid=logout]'), { timeoutMs: 20000 })
    await host.waitFor(exists(byTestId('category-header')))
    assert.deepEqual(await shown(), expected)
  })
})
