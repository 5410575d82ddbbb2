// The phrase editor, the GIF picker and the sharing dialogs in the real
// program, against the fake online service and the fake GIF service. The
// page is driven by mouse and key input only; what counts is what the page
// shows, what the services receive and what lands on the system clipboard.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { startFakeGifService } from '../fixtures/fake-gif/server.mjs'
import { startNewPhrase } from './support/phrase-editor.mjs'
import { sizeMainWindow } from './support/main-window-size.mjs'
import { exists, textOf } from './support/page-expressions.mjs'

const SHOTS = process.env.VELBROOK_SHOTS_DIR
let service
let gifs

before(async () => {
  service = await startFakeService()
  gifs = await startFakeGifService({ total: 45 })
})
after(async () => {
  await gifs?.stop()
  await service?.stop()
})

const count = (selector) => `document.querySelectorAll(${JSON.stringify(selector)}).length`

function clipboardTargets() {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard', '-t', 'TARGETS'], { timeout: 5000 }).toString()
  } catch {
    return ''
  }
}

async function shot(host, name) {
  if (!SHOTS) return
  mkdirSync(SHOTS, { recursive: true })
  const { data } = await host.send('Page.captureScreenshot', { format: 'png' })
  writeFileSync(path.join(SHOTS, `${name}.png`), Buffer.from(data, 'base64'))
}

async function withLook(host, theme, language) {
  await host.evaluate(
    `localStorage.setItem('theme', ${JSON.stringify(theme)}); localStorage.setItem('locale', ${JSON.stringify(language)})`,
  )
  await host.send('Page.reload')
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
}

test('a GIF picked without an attached chat window is downloaded once and copied', async (t) => {
  const host = await startHost({ fakeService: service, settings: { gif_service_url: gifs.baseUrl } })
  t.after(() => host.stop())
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  await host.click('[data-testid=giphy]')
  await host.waitFor(`${count('[data-testid=gif-tile]')} === 20`, { timeoutMs: 15000 })
  const first = gifs.requests.find((r) => r.path === '/v1/gifs/trending')
  assert.deepEqual([first.query.offset, first.query.limit, first.query.api_key?.length], ['0', '20', 32])

  await host.click('[data-testid=gif-tile]')
  await host.waitFor(
    `${textOf('[data-testid=toast-message]')} === 'GIF copied to clipboard, you can paste and send it'`,
    { timeoutMs: 15000 },
  )
  assert.equal(gifs.fileRequests('trend-0'), 1)
  assert.match(clipboardTargets(), /image|uri-list|gnome-copied-files/)

  // The second pick of the same GIF uses the host's cache.
  await host.click('[data-testid=gif-tile]')
  await host.waitFor(`${exists('[data-testid=toast]')}`, { timeoutMs: 15000 })
  await new Promise((r) => setTimeout(r, 1000))
  assert.equal(gifs.fileRequests('trend-0'), 1)

  await host.click('[data-testid=giphy-tab-recent]')
  await host.waitFor(`${count('[data-testid=giphy-recent] [data-testid=gif-tile]')} === 1`, { timeoutMs: 10000 })
})

test('a malformed GIF answer shows the failure view, and Retry recovers', async (t) => {
  gifs.omitResponseId = true
  const host = await startHost({ fakeService: service, settings: { gif_service_url: gifs.baseUrl } })
  t.after(() => host.stop())
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  await host.click('[data-testid=giphy]')
  await host.waitFor(exists('[data-testid=giphy-failed]'), { timeoutMs: 15000 })
  gifs.omitResponseId = false
  // The client keeps a failed answer for 6 s.
  await new Promise((r) => setTimeout(r, 6500))
  await host.click('[data-testid=giphy-retry]')
  await host.waitFor(`${count('[data-testid=gif-tile]')} === 20`, { timeoutMs: 15000 })
})

// The picker says why a page did not come: the key refused, another status,
// or no service at all; Retry stays offered.
test('a failed GIF page says whether the key was refused, the service answered otherwise or was out of reach', async () => {
  const closed = await startFakeGifService()
  await closed.stop()
  const cases = [
    {
      url: gifs.baseUrl,
      arrange: () => gifs.failNext(1, 401),
      text: 'The GIF service did not accept this app. Please try again later.',
    },
    {
      url: gifs.baseUrl,
      arrange: () => gifs.failNext(1, 503),
      text: 'The GIF service is not working right now. Please try again later.',
    },
    {
      url: closed.baseUrl,
      arrange: () => {},
      text: 'Cannot reach the GIF service. Check your connection and try again.',
    },
  ]
  for (const [index, c] of cases.entries()) {
    c.arrange()
    const host = await startHost({ fakeService: service, settings: { gif_service_url: c.url } })
    try {
      await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
      await host.click('[data-testid=giphy]')
      await host.waitFor(`${textOf('[data-testid=giphy-failure-text]')} === ${JSON.stringify(c.text)}`, {
        timeoutMs: 15000,
      })
      assert.equal(await host.evaluate(exists('[data-testid=giphy-retry]')), true)
      if (SHOTS) await host.screenshot(path.join(SHOTS, `gif-failure-${index}.png`))
    } finally {
      await host.stop()
    }
  }
})

// The page has run a frame's scroll events, and the tasks they queued.
const afterFrames = (host) =>
  host.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r))))')

// A search typed once the results were scrolled to their end asks only for
// its own first page, and a page of the earlier results that was still on
// its way is dropped; scrolling on then pages through the new search.
for (const [name, typedWhileLoading, firstAsked] of [
  ['typed after the last page arrived', false, ['cats@0']],
  ['typed while the next page was loading', true, ['trending@20', 'cats@0']],
]) {
  test(`GIF search ${name}: only its first page is asked for`, async (t) => {
    gifs.total = 100
    t.after(() => Object.assign(gifs, { total: 45, delayMs: 0 }))
    const host = await startHost({ fakeService: service, settings: { gif_service_url: gifs.baseUrl } })
    t.after(() => host.stop())
    await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
    await host.click('[data-testid=giphy]')
    await host.waitFor(`${count('[data-testid=gif-tile]')} === 20`, { timeoutMs: 15000 })
    let from = 0
    const asked = () =>
      gifs.requests
        .slice(from)
        .filter((r) => r.path.startsWith('/v1/gifs/'))
        .map((r) => `${r.query.q ?? 'trending'}@${r.query.offset}`)
    const scrollUntil = async (done) => {
      for (let turn = 0; !(await done()); turn++) {
        assert.ok(turn < 100, `scrolled to the end; asked: ${asked().join(' ')}`)
        await host.wheel('[data-testid=giphy-area]', 2000)
        await afterFrames(host)
      }
    }
    const tiles = () => host.evaluate(count('[data-testid=gif-tile]'))

    if (typedWhileLoading) {
      gifs.delayMs = 1500
      from = gifs.requests.length
      await scrollUntil(() => asked().length > 0)
    } else {
      // A busy page may take in more than one page between two looks.
      await scrollUntil(async () => (await tiles()) >= 40)
      from = gifs.requests.length
    }
    await host.click('[data-testid=giphy-search]')
    await host.type('cats')
    await host.waitFor(`document.querySelector('[data-testid=gif-tile]')?.title === 'GIF cats-0'`, { timeoutMs: 15000 })
    await host.waitFor(`!document.querySelector('[data-testid=giphy-more]')`, { timeoutMs: 15000 })
    await afterFrames(host)
    assert.deepEqual([asked(), await tiles()], [firstAsked, 20])

    gifs.delayMs = 0
    await scrollUntil(async () => (await tiles()) >= 40)
    assert.deepEqual(asked().slice(0, firstAsked.length + 1), [...firstAsked, 'cats@20'])
  })
}

async function signedInHost(t, email, seed) {
  const account = service.signIn({ email, display_name: email.split('@')[0] })
  seed?.(account.user.id)
  const host = await startHost({ fakeService: service, settings: { gif_service_url: gifs.baseUrl } })
  t.after(() => host.stop())
  await signInWithTokens(host, account)
  await host.waitFor(`${textOf('[data-testid=display-name]')} === ${JSON.stringify(account.user.display_name)}`, {
    timeoutMs: 20000,
  })
  return { host, user: account.user }
}

// A signed-in creator of a category "Team" with `members` ([user, role]
// pairs); owned categories carry their role, so the members dialog offers
// its controls.
async function creatorOfTeam(t, email, members) {
  service.library.ownedWithRole = true
  t.after(() => (service.library.ownedWithRole = false))
  let teamId
  const signed = await signedInHost(t, email, (id) => {
    teamId = `${id}-team`
    service.library.seed(id, { categories: [{ id: teamId, name: 'Team', sort_order: 1 }] })
    for (const [member, role] of members) service.library.setMemberRole(teamId, member.id, role)
  })
  return { ...signed, teamId }
}

// Shows the category bar (its header folds it) when it is folded.
async function openCategoryBar(host) {
  if (!(await host.evaluate(exists('[data-testid=chip-join]')))) await host.click('[data-testid=category-header]')
  await host.waitFor(exists('[data-testid=chip-join]'), { timeoutMs: 10000 })
}

// Opens the members dialog from the category's menu.
async function openMembers(host, categoryId) {
  await openCategoryBar(host)
  await host.waitFor(exists(`[data-category-id="${categoryId}"]`), { timeoutMs: 10000 })
  await host.rightClick(`[data-category-id="${categoryId}"]`)
  await host.click('[data-testid=category-menu] [data-menu-entry=members]')
  await host.waitFor(exists('[data-testid=members-modal]'), { timeoutMs: 10000 })
}

test('an AI edit of a selected word replaces only that word and is saved', async (t) => {
  const { host, user } = await signedInHost(t, 'ai-1@example.test', (id) =>
    service.library.seed(id, { groups: [{ id: `${id}-g`, name: 'Greetings', sort_order: 1 }] }),
  )
  await startNewPhrase(host, 'Greetings', 'Hello world')
  await host.press('Shift+ArrowLeft')
  await host.press('Shift+ArrowLeft')
  await host.press('Shift+ArrowLeft')
  await host.press('Shift+ArrowLeft')
  await host.press('Shift+ArrowLeft')
  await host.click('[data-testid=ai-button]')
  await host.click('[data-testid=ai-polish]')
  await host.waitFor(exists('[data-testid=comparison]'), { timeoutMs: 15000 })
  const ai = service.requests.find((r) => r.path.endsWith('/ai/polish'))
  assert.equal(ai.body.text, 'world')
  await shot(host, 'editor-comparison-light')
  await host.click('[data-testid=ai-keep]')
  await host.click('[data-testid=phrase-modal] button[type=submit]')
  await host.waitFor(`!${exists('[data-testid=phrase-modal]')}`, { timeoutMs: 10000 })
  const stored = [...service.library.phrases.values()].find((p) => p.group_id === `${user.id}-g`)
  assert.equal(stored.text, 'Hello polish: world')
})

test('an AI edit inserted leaves the dialog in its place and the text box at its height, at 350 x 600', async (t) => {
  const { host } = await signedInHost(t, 'ai-2@example.test', (id) =>
    service.library.seed(id, { groups: [{ id: `${id}-g`, name: 'Greetings', sort_order: 1 }] }),
  )
  await sizeMainWindow(host, 350, 600)
  await startNewPhrase(host, 'Greetings', 'Hello world, thank you for writing to us.')
  const place = (box) =>
    host.evaluate(`(() => {
      const dialog = document.querySelector('[data-testid=phrase-modal]').getBoundingClientRect()
      const box = document.querySelector('[data-testid=${box}]').getBoundingClientRect()
      return { dialogTop: dialog.top, dialogHeight: dialog.height, boxTop: box.top, boxHeight: box.height }
    })()`)
  const before = await place('text')
  await host.click('[data-testid=ai-button]')
  await host.click('[data-testid=ai-polish]')
  await host.waitFor(exists('[data-testid=comparison]'), { timeoutMs: 15000 })
  // The body scrolled to its end, where a change of its height moves what it shows.
  await host.wheel('[data-testid=phrase-modal-body]', 3000)
  await host.waitFor(
    `(() => { const b = document.querySelector('[data-testid=phrase-modal-body]'); return b.scrollTop > 0 && b.scrollTop + b.clientHeight >= b.scrollHeight - 1 })()`,
  )
  const beforeInsert = await place('comparison')
  assert.equal(beforeInsert.boxHeight, before.boxHeight, 'the comparison as tall as the text box')
  await host.click('[data-testid=ai-insert]')
  await host.waitFor(exists('[data-testid=highlighted]'))
  assert.deepEqual(await place('highlighted'), beforeInsert)
})

test('sharing a category creates a code, and Copy puts it on the system clipboard', async (t) => {
  const account = service.signIn({ email: 'share-1@example.test', display_name: 'Share User' })
  const categoryId = `${account.user.id}-team`
  service.library.seed(account.user.id, { categories: [{ id: categoryId, name: 'Team', sort_order: 1 }] })
  const host = await startHost({ fakeService: service, settings: { gif_service_url: gifs.baseUrl } })
  t.after(() => host.stop())
  await signInWithTokens(host, account)
  await host.waitFor(`${textOf('[data-testid=display-name]')} === 'Share User'`, { timeoutMs: 20000 })
  await host.click('[data-testid=category-header]')
  await host.waitFor(exists(`[data-category-id="${categoryId}"]`), { timeoutMs: 10000 })

  await host.rightClick(`[data-category-id="${categoryId}"]`)
  await host.click('[data-testid=category-menu] [data-menu-entry=share]')
  await host.waitFor(exists('[data-testid=share-modal]'), { timeoutMs: 10000 })
  const code = await host.evaluate(`document.querySelector('[data-testid=share-code]').value`)
  assert.match(code, /^[A-Z0-9]{8}$/)
  assert.ok(
    service.requests.some((r) => r.method === 'POST' && r.path.endsWith(`/categories/${categoryId}/share-code`)),
  )
  await host.click('[data-testid=share-copy]')
  await host.waitFor(exists('[data-testid=share-copied]'), { timeoutMs: 5000 })
  const clip = execFileSync('xclip', ['-o', '-selection', 'clipboard'], { timeout: 5000 }).toString()
  assert.equal(clip, code)
  await shot(host, 'share-light')
})

test('a second user joins a shared category with its code', async (t) => {
  const owner = service.signIn({ email: 'join-owner@example.test', display_name: 'Join Owner' }).user
  const categoryId = `${owner.id}-desk`
  service.library.seed(owner.id, { categories: [{ id: categoryId, name: 'Support desk', sort_order: 1 }] })
  const { code } = service.library.createShareCode(categoryId)
  const { host, user } = await signedInHost(t, 'join-1@example.test')
  await openCategoryBar(host)
  await host.click('[data-testid=chip-join]')
  await host.waitFor(exists('[data-testid=join-modal]'), { timeoutMs: 5000 })
  await host.click('[data-testid=join-code]')
  await host.type(code.toLowerCase())
  await host.waitFor(`${textOf('[data-testid=join-category]')}?.endsWith(': Support desk')`, { timeoutMs: 10000 })
  await host.click('[data-testid=join-submit]')
  await host.waitFor(`${textOf('[data-testid=toast-message]')} === 'Successfully joined'`, { timeoutMs: 10000 })
  await host.waitFor(exists(`[data-category-id="${categoryId}"]`), { timeoutMs: 10000 })
  assert.equal(await host.evaluate(exists('[data-testid=join-modal]')), false)
  assert.deepEqual(
    service.requestsTo('POST', '/categories/join').map((r) => r.body.code),
    [code],
  )
  assert.equal(service.library.roleIn(categoryId, user.id), 'viewer')
})

test("the creator raises a member's role and removes another member", async (t) => {
  const editor = service.signIn({ email: 'member-e@example.test', display_name: 'Erin Editor' }).user
  const viewer = service.signIn({
    email: 'vic.viewer.of.the.customer.support.team@example.test',
    display_name: 'Vic Viewer',
  }).user
  const { host, teamId: categoryId } = await creatorOfTeam(t, 'members-1@example.test', [
    [editor, 'editor'],
    [viewer, 'viewer'],
  ])
  await openMembers(host, categoryId)
  const row = (n) => `[data-testid=member-row]:nth-child(${n})`
  await host.waitFor(`${count('[data-testid=member-row]')} === 3`, { timeoutMs: 10000 })
  assert.equal(await host.evaluate(textOf(`${row(2)} [data-testid=member-name]`)), 'Erin Editor')
  assert.equal(await host.evaluate(count(`${row(1)} [data-testid=member-role]`)), 0, 'the creator row has no controls')
  // A long address is cut inside its row; the dialog keeps its margins in the narrow window.
  const [left, right, width] = await host.evaluate(`(() => {
    const box = document.querySelector('[data-testid=members-modal] [role=dialog]').getBoundingClientRect()
    return [box.left, box.right, window.innerWidth]
  })()`)
  assert.ok(left >= 16 && right <= width - 16, `the dialog spans ${left}..${right} of ${width}`)

  // The role list takes the focus; the arrow key moves from editor to manager.
  await host.click(`${row(2)} [data-testid=member-role]`)
  await host.press('Escape')
  await host.press('ArrowDown')
  await host.waitFor(`${textOf('[data-testid=toast-message]')} === 'Members updated successfully'`, {
    timeoutMs: 10000,
  })
  assert.deepEqual(
    service.requestsTo('PUT', `/categories/${categoryId}/members/${editor.id}/role`).map((r) => r.body),
    [{ role: 'manager' }],
  )
  assert.equal(service.library.roleIn(categoryId, editor.id), 'manager')
  await host.waitFor(
    `document.querySelector(${JSON.stringify(`${row(2)} [data-testid=member-role]`)}).value === 'manager'`,
  )

  await host.click(`${row(3)} [data-testid=member-remove]`)
  await host.waitFor(`${count('[data-testid=member-row]')} === 2`, { timeoutMs: 10000 })
  assert.equal(service.requestsTo('DELETE', `/categories/${categoryId}/members/${viewer.id}`).length, 1)
  assert.equal(service.library.roleIn(categoryId, viewer.id), null)
  assert.equal(await host.evaluate(textOf(`${row(2)} [data-testid=member-name]`)), 'Erin Editor')
})

// The editor with a refused hotkey and after an inserted AI edit, the picker,
// the join dialog with a verified code and the members dialog, in Japanese
// (the catalog with the longest texts), light and dark.
test('screens of the editor, the picker and the sharing dialogs', { skip: !SHOTS }, async (t) => {
  const owner = service.signIn({ email: 'shots-owner@example.test', display_name: 'Shots Owner' }).user
  service.library.seed(owner.id, {
    categories: [{ id: `${owner.id}-desk`, name: 'カスタマーサポート窓口', sort_order: 1 }],
  })
  const { code } = service.library.createShareCode(`${owner.id}-desk`)
  const member = service.signIn({
    email: 'a.rather.long.address@example.test',
    display_name: '山田 花子（カスタマーサポート担当）',
  }).user
  const { host, teamId } = await creatorOfTeam(t, 'shots-1@example.test', [[member, 'editor']])
  for (const theme of ['light', 'dark']) {
    await withLook(host, theme, 'ja')
    await host.waitFor(`${textOf('[data-testid=display-name]')} === 'shots-1'`, { timeoutMs: 20000 })
    await host.click('[data-testid=add-phrase]')
    await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })
    await host.click('[data-testid=hotkey]')
    await host.press('Ctrl+v')
    await host.waitFor(exists('[data-testid=hotkey-refusal]'), { timeoutMs: 5000 })
    await shot(host, `editor-${theme}`)
    await host.click('[data-testid=phrase-modal] [data-testid=text]')
    await host.type('Hello world, see you')
    for (let i = 0; i < 12; i++) await host.press('Shift+ArrowLeft')
    await host.click('[data-testid=ai-button]')
    await host.click('[data-testid=ai-polish]')
    await host.waitFor(exists('[data-testid=ai-insert]'), { timeoutMs: 15000 })
    await host.click('[data-testid=ai-insert]')
    await host.waitFor(exists('[data-testid=highlighted]'), { timeoutMs: 5000 })
    await shot(host, `editor-highlighted-${theme}`)
    await host.click('[data-testid=cancel]')
    await host.click('[data-testid=giphy]')
    await host.waitFor(`${count('[data-testid=gif-tile]')} === 20`, { timeoutMs: 15000 })
    await shot(host, `picker-${theme}`)
    await host.click('[data-testid=giphy-close]')

    await openCategoryBar(host)
    await host.click('[data-testid=chip-join]')
    await host.click('[data-testid=join-code]')
    await host.type(code)
    await host.waitFor(exists('[data-testid=join-category]'), { timeoutMs: 10000 })
    await shot(host, `join-${theme}`)
    await host.click('[data-testid=join-close]')
    await openMembers(host, teamId)
    await host.waitFor(`${count('[data-testid=member-row]')} === 2`, { timeoutMs: 10000 })
    await shot(host, `members-${theme}`)
    await host.click('[data-testid=members-close]')
  }
})
