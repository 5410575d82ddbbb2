// The phrase page in the real program against the fake service and the test
// chat window: sending and copying with the mouse (also into a chat window
// slow to take the paste, a closed one, and none), attachment chips, search,
// drag-sorting that survives a restart, the menus by role, move and copy,
// batch delete and refused changes. The page is driven only by mouse and key
// input; what counts is what the chat window prints, what the host writes,
// what the service receives and what the page shows.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { makeHome, startHost, removeHomeAfter } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { activate, frameOf, startChat, until, windowsOf } from './support/chat.mjs'
import { nativeDrag } from './support/native-drag.mjs'
import { exists, rowOf, textOf } from './support/page-expressions.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const work = mkdtempSync(path.join(tmpdir(), 'velbrook-phrases-e2e-'))
const PNG = path.join(work, 'cat.png')
const NOTES = path.join(work, 'notes.txt')
const GONE = path.join(work, 'gone.txt')
let service
let userCount = 0

before(async () => {
  service = await startFakeService()
  // A 1 x 1 PNG and a small text file.
  writeFileSync(
    PNG,
    Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
      'base64',
    ),
  )
  writeFileSync(NOTES, 'notes')
})
after(async () => {
  await service?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

const shownPhraseIds = `[...document.querySelectorAll('[data-phrase-id]')].map((e) => e.dataset.phraseId)`
const enabledEntries = (menu) =>
  `[...document.querySelectorAll('[data-testid=${menu}-menu] [data-menu-entry]')].filter((e) => e.getAttribute('aria-disabled') === 'false').map((e) => e.dataset.menuEntry)`

async function toast(host, text) {
  await host.waitFor(`${textOf('[data-testid=toast-message]')} === ${JSON.stringify(text)}`, { timeoutMs: 10000 })
}

// A fresh user on the service with `seed` (a function of the user id that
// seeds the library), signed in on a started program whose lists came from the service.
async function signedIn(t, seed, { home } = {}) {
  const account = service.signIn({
    email: `phrases-${++userCount}@example.test`,
    display_name: `Phrase User ${userCount}`,
  })
  const seeded = seed(account.user.id)
  const host = await startHost({ home, fakeService: service })
  t.after(() => host.stop())
  await signInWithTokens(host, account)
  await host.waitFor(`${textOf('[data-testid=display-name]')} === ${JSON.stringify(account.user.display_name)}`, {
    timeoutMs: 20000,
  })
  return { host, user: account.user, seeded }
}

function oneGroup(userId, phrases, name = 'Greetings') {
  const groupId = `${userId}-g1`
  service.library.seed(userId, {
    groups: [{ id: groupId, name, sort_order: 1 }],
    phrases: phrases.map((p, i) => ({ id: `${userId}-p${i + 1}`, group_id: groupId, sort_order: i + 1, ...p })),
  })
  return { groupId, phraseIds: phrases.map((_, i) => `${userId}-p${i + 1}`) }
}

describe('sending and copying', () => {
  let chat
  before(async () => {
    chat = await startChat(work, 'Phrase chat')
  })
  after(() => chat?.stop())

  // The poll attaches the chat window in front: the main window moves to its right edge.
  async function attached(host, window = chat) {
    const main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 10000, 'main window shown')
    activate(window.id)
    await until(
      () => frameOf(main).x === frameOf(window.id).x + frameOf(window.id).width,
      6000,
      'attached to the chat window',
    )
  }

  test('a double click delivers the message, the image and the file; a single click copies only the message', async (t) => {
    const text = `Hello from the phrase page\nfile://${PNG}\nfile://${NOTES}`
    const { host, seeded } = await signedIn(t, (id) => oneGroup(id, [{ title: 'Hi', text }]))
    const [phraseId] = seeded.phraseIds
    await host.waitFor(exists(rowOf(phraseId)))
    await attached(host)

    let from = chat.out.length
    await host.dblclick(`${rowOf(phraseId)} [data-testid=text]`)
    await chat.waitFor(/sent Hello from the phrase page\n/, 8000, from)
    await chat.waitFor(/pasted image image\/png \d+\nsent \n/, 8000, from)
    await chat.waitFor(new RegExp(`pasted file ${NOTES}\\nsent \\n`), 8000, from)
    assert.match(host.stdout(), /Successfully sent text 'Hello from the phrase page' to window: \d+/)
    assert.doesNotMatch(host.stdout(), /Successfully copied text/, 'the double click copies nothing')

    from = chat.out.length
    await host.click(`${rowOf(phraseId)} [data-testid=text]`)
    await host.waitFor(exists('[data-testid=copied]'))
    await until(
      () => host.stdout().includes("Successfully copied text 'Hello from the phrase page' to clipboard"),
      3000,
      'copy line',
    )
    assert.equal(execFileSync('xclip', ['-o', '-selection', 'clipboard']).toString(), 'Hello from the phrase page')
    await sleep(800)
    assert.equal(chat.out.slice(from), '', 'a single click delivers nothing')
  })

  // The window asks for the clipboard 300 ms after Ctrl+V: the Return waits for that.
  test('a chat window slow to take the paste gets the text before the Return', async (t) => {
    const slow = await startChat(work, 'Slow chat', { pasteDelayMs: 300 })
    t.after(() => slow.stop())
    const { host, seeded } = await signedIn(t, (id) =>
      oneGroup(id, [{ text: 'Worth the wait' }, { text: 'And the next one' }]),
    )
    await host.waitFor(exists(rowOf(seeded.phraseIds[1])))
    await attached(host, slow)

    const from = slow.out.length
    await host.dblclick(`${rowOf(seeded.phraseIds[0])} [data-testid=text]`)
    await slow.waitFor(/sent Worth the wait\n/, 8000, from)
    await host.dblclick(`${rowOf(seeded.phraseIds[1])} [data-testid=text]`)
    await slow.waitFor(/sent And the next one\n/, 8000, from)
    assert.equal(
      slow.out.slice(from),
      'pasted text Worth the wait\nsent Worth the wait\npasted text And the next one\nsent And the next one\n',
    )
  })

  test('a double click into a chat window that has gone says the phrase was not sent', async (t) => {
    const gone = await startChat(work, 'Closing chat')
    t.after(() => gone.stop())
    const { host, seeded } = await signedIn(t, (id) => oneGroup(id, [{ text: 'Too late' }]))
    await host.waitFor(exists(rowOf(seeded.phraseIds[0])))
    await attached(host, gone)
    await gone.stop()
    await host.dblclick(`${rowOf(seeded.phraseIds[0])} [data-testid=text]`)
    await toast(host, 'The chat window was closed. Bring the chat window to the front and try again.')
    assert.equal(await host.evaluate(`document.querySelector('[data-testid=toast]').dataset.kind`), 'error')
  })

  test('a chip click pastes its file, a double click sends it, a missing file reports its failure', async (t) => {
    const text = `Files\nfile://${NOTES}\r\nfile://${GONE}`
    const { host, seeded } = await signedIn(t, (id) => oneGroup(id, [{ text }]))
    const row = rowOf(seeded.phraseIds[0])
    await host.waitFor(exists(row))
    await attached(host)
    const chip = (n) => `${row} .attachment-chip:nth-of-type(${n}) [data-testid=chip-name]`

    let from = chat.out.length
    await host.click(chip(1))
    await chat.waitFor(new RegExp(`pasted file ${NOTES}\\n`), 6000, from)
    await toast(host, 'File notes.txt pasted')
    await sleep(700)
    assert.doesNotMatch(chat.out.slice(from), /sent/, 'a click only pastes')

    from = chat.out.length
    await host.dblclick(chip(1))
    await chat.waitFor(new RegExp(`pasted file ${NOTES}\\nsent \\n`), 6000, from)
    await toast(host, 'File notes.txt sent')
    assert.equal(chat.out.slice(from).match(/pasted file/g).length, 1, 'the double click pastes once')
    assert.doesNotMatch(host.stdout(), /Successfully copied text/, 'chips never copy the phrase')

    await host.click(chip(2))
    await toast(host, 'Failed to paste file gone.txt')
  })
})

test('a double click with no chat window attached asks for one', async (t) => {
  const { host, seeded } = await signedIn(t, (id) => oneGroup(id, [{ text: 'Nowhere to go' }]))
  await host.waitFor(exists(rowOf(seeded.phraseIds[0])))
  await host.dblclick(`${rowOf(seeded.phraseIds[0])} [data-testid=text]`)
  await toast(host, 'No window attached. Bring a chat window to the front to attach to it.')
  assert.equal(await host.evaluate(`document.querySelector('[data-testid=toast]').dataset.kind`), 'error')
  assert.doesNotMatch(host.stdout(), /text_content: /, 'nothing was sent')
})

test('search shows the hits of every category and the clear button brings the category back', async (t) => {
  const { host, seeded, user } = await signedIn(t, (id) => {
    const mine = oneGroup(id, [{ text: 'Kiwi is green' }, { text: 'Banana' }])
    service.library.seed(id, {
      categories: [{ id: `${id}-c2`, name: 'Fruit stand', sort_order: 1 }],
      groups: [{ id: `${id}-g2`, name: 'Other shelf', category_id: `${id}-c2`, sort_order: 1 }],
      phrases: [{ id: `${id}-k2`, group_id: `${id}-g2`, text: 'A KIWI a day' }],
    })
    return mine
  })
  await host.waitFor(exists(rowOf(seeded.phraseIds[1])))
  await host.click('[data-testid=search]')
  await host.type('kiwi')
  await host.waitFor(`${textOf('[data-testid=search-banner]')} === 'Global Search Results (2 results)'`)
  assert.deepEqual(await host.evaluate(shownPhraseIds), [seeded.phraseIds[0], `${user.id}-k2`])
  assert.equal(await host.evaluate(exists('[data-testid=category-header]')), false)
  await host.click('[data-testid=clear-search]')
  await host.waitFor(exists('[data-testid=category-header]'))
  assert.deepEqual(await host.evaluate(shownPhraseIds), seeded.phraseIds)
})

test('a drag in sort mode reaches the service as one reorder and survives a restart', async (t) => {
  const home = makeHome()
  removeHomeAfter(t, home)
  const { host, seeded } = await signedIn(
    t,
    (id) => oneGroup(id, [{ text: 'one' }, { text: 'two' }, { text: 'three' }]),
    { home },
  )
  const [a, b, c] = seeded.phraseIds
  await host.waitFor(exists(rowOf(c)))
  service.clearRequests()
  await host.click('[data-testid=toggle-sort]')
  await host.waitFor(exists(`${rowOf(a)} .drag-handle`))
  await nativeDrag(host, `${rowOf(a)} .drag-handle`, rowOf(c))
  await host.waitFor(`JSON.stringify(${shownPhraseIds}) === ${JSON.stringify(JSON.stringify([b, c, a]))}`)
  const reorders = service.requestsTo('PUT', '/phrases/reorder')
  assert.equal(reorders.length, 1)
  assert.deepEqual(reorders[0].body.orders, [
    { id: b, sort_order: 1 },
    { id: c, sort_order: 2 },
    { id: a, sort_order: 3 },
  ])
  // Local storage reaches the disk up to 5 s after a change.
  await sleep(5500)
  await host.stop()

  const again = await startHost({ home, fakeService: service })
  t.after(() => again.stop())
  await again.waitFor(exists(rowOf(a)), { timeoutMs: 20000 })
  assert.deepEqual(await again.evaluate(shownPhraseIds), [b, c, a])
})

describe('menus and rights', () => {
  test('the category menu follows the role; a change the service refuses shows its message', async (t) => {
    const owner = service.signIn({ email: `owner-${++userCount}@example.test` }).user
    const { host, user } = await signedIn(t, (id) => {
      const roles = ['viewer', 'editor', 'manager', 'creator']
      service.library.seed(owner.id, {
        categories: roles.map((role, i) => ({ id: `${id}-${role}`, name: `As ${role}`, sort_order: i + 1 })),
        groups: [{ id: `${id}-eg`, name: 'Shared group', category_id: `${id}-editor`, sort_order: 1 }],
      })
      for (const role of roles) service.library.setMemberRole(`${id}-${role}`, id, role)
      service.library.seed(id, { categories: [{ id: `${id}-own`, name: 'My own', sort_order: 1 }] })
    })
    await host.click('[data-testid=category-header]')
    await host.waitFor(`document.querySelectorAll('[data-testid=chip]').length === 5`)
    const chips = await host.evaluate(
      `[...document.querySelectorAll('[data-testid=chip]')].map((c) => c.textContent.trim())`,
    )
    assert.deepEqual(chips, ['My own', 'As viewer', 'As editor', 'As manager', 'As creator'])
    const expected = [
      ['share', 'members', 'addGroup', 'rename', 'delete'],
      [],
      [],
      ['members', 'addGroup', 'rename'],
      ['share', 'members', 'addGroup', 'rename', 'delete'],
    ]
    const ids = ['own', 'viewer', 'editor', 'manager', 'creator'].map((suffix) => `${user.id}-${suffix}`)
    for (let i = 0; i < chips.length; i++) {
      await host.rightClick(`[data-category-id="${ids[i]}"]`)
      await host.waitFor(exists('[data-testid=category-menu]'))
      assert.deepEqual(await host.evaluate(enabledEntries('category')), expected[i], chips[i])
      await host.click('[data-testid=display-name]')
      await host.waitFor(`!${exists('[data-testid=category-menu]')}`)
    }

    // The editor may rename the shared group, until the owner lowers the role.
    await host.click(`[data-category-id="${user.id}-editor"]`)
    await host.waitFor(exists(`[data-group-id="${user.id}-eg"]`))
    service.library.setMemberRole(`${user.id}-editor`, user.id, 'viewer')
    await host.rightClick(`[data-group-id="${user.id}-eg"] [data-testid=group-header]`)
    assert.deepEqual(await host.evaluate(enabledEntries('group')), ['addPhrase', 'renameGroup'])
    await host.click('[data-menu-entry=renameGroup]')
    // The dialog is loaded on first use: its field has the focus once it is drawn.
    await host.waitFor(`document.activeElement?.dataset.testid === 'name'`)
    await host.press('Ctrl+a')
    await host.type('Renamed')
    await host.press('Enter')
    await toast(host, 'Failed to rename group. Please try again.')
    assert.equal(await host.evaluate(`document.querySelector('[role=dialog] [data-testid=name]').value`), 'Renamed')
    assert.equal(service.library.groups.get(`${user.id}-eg`).name, 'Shared group')
  })

  test('move and copy into an existing and into a new group', async (t) => {
    const { host, user, seeded } = await signedIn(t, (id) => {
      const first = oneGroup(id, [{ text: 'travels' }, { text: 'stays' }])
      service.library.seed(id, { groups: [{ id: `${id}-g2`, name: 'Archive', sort_order: 2 }] })
      return first
    })
    const [travels, stays] = seeded.phraseIds
    await host.waitFor(exists(rowOf(stays)))

    await host.rightClick(rowOf(travels))
    await host.click('[data-menu-entry=moveTo]')
    // The dialog is loaded on first use: its field has the focus once it is drawn.
    await host.waitFor(`document.activeElement?.dataset.testid === 'target'`)
    await host.type('arch')
    await host.press('ArrowDown')
    await host.press('Enter')
    await host.click('[role=dialog] [data-testid=submit]')
    await toast(host, 'Phrase successfully moved to Archive group')
    assert.equal(service.library.phrases.get(travels).group_id, `${user.id}-g2`)
    await host.waitFor(exists(`[data-group-id="${user.id}-g2"] ${rowOf(travels)}`))

    await host.rightClick(rowOf(stays))
    await host.click('[data-menu-entry=copyTo]')
    await host.waitFor(`document.activeElement?.dataset.testid === 'target'`)
    await host.type('Brand new')
    await host.click('[role=dialog] h3')
    await host.waitFor(exists('[data-testid=create-group]'))
    await host.click('[data-testid=create-group]')
    await toast(host, 'Phrase successfully copied to new group Brand new')
    const created = [...service.library.groups.values()].find((g) => g.name === 'Brand new' && g.user_id === user.id)
    assert.ok(created, 'the new group is on the service')
    const copies = () =>
      [...service.library.phrases.values()].filter((p) => p.group_id === created.id && p.text === 'stays')
    assert.equal(copies().length, 1)
    assert.equal(service.library.phrases.get(stays).group_id, `${user.id}-g1`, 'the original stays')
  })

  test('batch delete removes the chosen phrases and leaves selection mode', async (t) => {
    const { host, seeded, user } = await signedIn(t, (id) =>
      oneGroup(id, [{ text: 'a' }, { text: 'b' }, { text: 'c' }]),
    )
    const [a, b, c] = seeded.phraseIds
    await host.waitFor(exists(rowOf(c)))
    await host.rightClick(`[data-group-id="${user.id}-g1"] [data-testid=group-header]`)
    await host.click('[data-menu-entry=deleteSelected]')
    await host.click(rowOf(a))
    await host.click(rowOf(c))
    await host.waitFor(`${textOf('[data-testid=selection-count]')} === 'Selection Mode: 2 selected'`)
    await host.click('[data-testid=delete-selected]')
    await host.click('[role=dialog] [data-testid=confirm]')
    await toast(host, 'Selected phrases deleted successfully')
    assert.deepEqual(
      service.requestsTo('DELETE', /^\/phrases\//).map((r) => r.path),
      [`/phrases/${a}`, `/phrases/${c}`],
    )
    assert.deepEqual(await host.evaluate(shownPhraseIds), [b])
    assert.equal(await host.evaluate(exists('[data-testid=selection-count]')), false)
  })

  test("a guest's Add dialog is read-only: Enter in it sends nothing", async (t) => {
    const host = await startHost({ fakeService: service })
    t.after(() => host.stop())
    await host.waitFor(exists('[data-testid=login]'), { timeoutMs: 20000 })
    service.clearRequests()
    await host.click('[data-testid=category-header]')
    await host.click('[data-testid=chip-add]')
    await host.waitFor(exists('[role=dialog] [data-testid=editor-sign-in]'))
    await host.press('Enter')
    await host.press('Tab')
    await host.press('Enter')
    assert.equal(
      await host.evaluate(`document.querySelector('[role=dialog] [data-testid=name]').matches(':disabled')`),
      true,
    )
    assert.equal(await host.evaluate(exists('[data-testid=toast-message]')), false)
    assert.deepEqual(service.requestsTo('POST', '/categories'), [])
  })
})
