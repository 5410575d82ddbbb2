// A new user's first steps in the real program against the fake service:
// a guest's search, editor, Translate and Import ask to log in, each with the
// Login button that opens the sign-in dialog; a signed-in user
// adds a phrase into a typed new group with one Save; pickers leave out a
// category shared for viewing; a send marks its row; the toast and the
// copied pill share the window's foot; sort mode keeps the list's place.
// The page is driven by mouse and key input; what counts is what the page
// shows, what the service stored and what the chat window printed.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { withLook, shot } from './support/look.mjs'
import { sizeMainWindow } from './support/main-window-size.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { activate, frameOf, startChat, until, windowsOf } from './support/chat.mjs'
import { exists, rowOf, textOf } from './support/page-expressions.mjs'

const work = mkdtempSync(path.join(tmpdir(), 'velbrook-first-steps-e2e-'))
let service
let userCount = 0

before(async () => {
  service = await startFakeService()
})
after(async () => {
  await service?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

const optionTexts = (selector) =>
  `[...document.querySelectorAll(${JSON.stringify(selector)})].map((o) => o.textContent.trim())`
// What the engine's own form check would say of each field of the dialog: empty everywhere.
const validationMessages = (root) =>
  `[...document.querySelectorAll(${JSON.stringify(`${root} input, ${root} textarea, ${root} select`)})].map((f) => f.validationMessage).filter(Boolean)`
const ready = `typeof window.sendPhraseText === 'function'`

async function guest(t) {
  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await host.waitFor(ready, { timeoutMs: 20000 })
  return host
}

async function signedIn(t, seed) {
  const account = service.signIn({
    email: `first-${++userCount}@example.test`,
    display_name: `First User ${userCount}`,
  })
  const seeded = seed(account.user.id)
  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await signInWithTokens(host, account)
  await host.waitFor(`${textOf('[data-testid=display-name]')} === ${JSON.stringify(account.user.display_name)}`, {
    timeoutMs: 20000,
  })
  return { host, user: account.user, seeded }
}

describe('a guest', () => {
  test('a search asks to log in, with the Login button, in English and Japanese', async (t) => {
    const host = await guest(t)
    for (const [language, line, login] of [
      ['en', 'Log in to search.', 'Login'],
      ['ja', '検索するにはロ\u2060グ\u2060イ\u2060ンしてください。', 'ログイン'],
    ]) {
      await withLook(host, 'light', language)
      await host.click('[data-testid=search]')
      await host.type('Login')
      await host.waitFor(exists('[data-testid=search-sign-in]'))
      assert.equal(await host.evaluate(textOf('[data-testid=search-sign-in] [data-testid=sign-in-text]')), line)
      assert.equal(await host.evaluate(textOf('[data-testid=search-sign-in] [data-testid=sign-in-login]')), login)
      await shot(host, `first-steps-guest-search-${language}`)
      await host.click('[data-testid=search-sign-in] [data-testid=sign-in-login]')
      await host.waitFor(exists('[data-testid=login-dialog]'))
      await host.click('[data-testid=login-dialog] [data-testid=dialog-close]')
      await host.waitFor(`!${exists('[data-testid=login-dialog]')}`)
    }
  })

  test('the editor asks at once to log in, and invites nothing it refuses', async (t) => {
    const host = await guest(t)
    await host.click('[data-testid=add-phrase]')
    await host.waitFor(exists('[data-testid=phrase-modal]'))
    assert.equal(
      await host.evaluate(textOf('[data-testid=editor-sign-in] [data-testid=sign-in-text]')),
      'Log in to add phrases.',
    )
    await shot(host, 'first-steps-guest-editor')
    // Save is off for a guest: no message invites a new group that would be refused.
    await host.click('[data-testid=phrase-modal] [data-testid=submit]')
    assert.deepEqual(await host.evaluate(validationMessages('[data-testid=phrase-modal]')), [])
    assert.equal(await host.evaluate(exists('[data-testid=group-error]')), false)
    assert.equal(
      await host.evaluate(`document.querySelector('[data-testid=phrase-modal] [data-testid=submit]').disabled`),
      true,
    )
  })

  test("the category bar's Add opens a read-only dialog whose Login opens the sign-in dialog", async (t) => {
    const host = await guest(t)
    await sizeMainWindow(host, 350, 600)
    const line = '[data-testid=editor-sign-in]'
    for (const [language, text, login] of [
      ['en', 'Log in to add categories.', 'Login'],
      ['ja', 'カ⁠テ⁠ゴ⁠リを追加するにはロ⁠グ⁠イ⁠ンしてください。', 'ログイン'],
    ]) {
      await withLook(host, 'light', language)
      await host.click('[data-testid=category-header]')
      await host.waitFor(exists('[data-testid=chip-add]'))
      await host.click('[data-testid=chip-add]')
      await host.waitFor(exists(line))
      assert.equal(await host.evaluate(textOf(`${line} [data-testid=sign-in-text]`)), text)
      assert.equal(await host.evaluate(textOf(`${line} [data-testid=sign-in-login]`)), login)
      // Read-only: the name field and Save are off, the Login button in view.
      assert.deepEqual(
        await host.evaluate(`(() => {
          const button = document.querySelector('${line} [data-testid=sign-in-login]').getBoundingClientRect()
          return [document.querySelector('[role=dialog] [data-testid=name]').matches(':disabled'),
            document.querySelector('[role=dialog] [data-testid=submit]').disabled,
            button.top >= 0 && button.bottom <= innerHeight && button.left >= 0 && button.right <= innerWidth]
        })()`),
        [true, true, true],
      )
      await shot(host, `first-steps-guest-category-${language}`)
      await host.click(`${line} [data-testid=sign-in-login]`)
      await host.waitFor(exists('[data-testid=login-dialog]'))
      await host.click('[data-testid=login-dialog] [data-testid=dialog-close]')
      await host.waitFor(`!${exists('[data-testid=login-dialog]')}`)
    }
    assert.deepEqual(service.requestsTo('POST', /categor/), [], 'nothing sent to create a category')
  })

  test('Translate and Import ask to log in with a Login button that opens the sign-in dialog', async (t) => {
    const host = await guest(t)
    await sizeMainWindow(host, 350, 600)
    const prompt = '[data-testid=message-stack] [data-testid=toast]'
    // The prompt's Login opens the dialog over the page it was pressed on; the dialog's X closes it.
    async function loginFromPrompt(line, page) {
      await host.waitFor(`${textOf(`${prompt} [data-testid=toast-message]`)} === ${JSON.stringify(line)}`)
      assert.equal(await host.evaluate(textOf(`${prompt} [data-testid=toast-login]`)), 'Login')
      await shot(host, `first-steps-guest-${page}-prompt`)
      await host.click(`${prompt} [data-testid=toast-login]`)
      await host.waitFor(exists('[data-testid=login-dialog]'))
      // The prompt gives way to the dialog (after its 200 ms fade).
      await host.waitFor(`!${exists(prompt)}`)
      await host.click('[data-testid=login-dialog] [data-testid=dialog-close]')
      await host.waitFor(`!${exists('[data-testid=login-dialog]')}`)
    }

    await host.waitFor(exists('[data-phrase-id]'), { timeoutMs: 20000 })
    const first = await host.evaluate(`document.querySelector('[data-phrase-id]').dataset.phraseId`)
    await host.click(`${rowOf(first)} [data-testid=translate]`)
    await loginFromPrompt('Log in to translate.', 'translate')
    assert.deepEqual(
      service.requests.map((r) => r.path).filter((p) => p.includes('translate')),
      [],
      'nothing sent to translate',
    )

    await host.click('[data-testid=settings-button]')
    await host.waitFor(exists('[data-testid=settings-page]'))
    await host.click('[data-testid=settings-page] [data-testid=import]')
    await loginFromPrompt('Log in to import.', 'import')
    assert.equal(await host.evaluate(exists('[data-testid=settings-page]')), true, 'still on the settings page')
  })

  test('a toast and the copied pill at the same time are both whole and apart', async (t) => {
    const host = await guest(t)
    await sizeMainWindow(host, 350, 600)
    await host.waitFor(`document.querySelectorAll('[data-phrase-id]').length >= 2`, { timeoutMs: 20000 })
    const [first, second] = await host.evaluate(
      `[...document.querySelectorAll('[data-phrase-id]')].slice(0, 2).map((r) => r.dataset.phraseId)`,
    )
    await host.click(`${rowOf(first)} [data-testid=text]`)
    await host.waitFor(exists('[data-testid=copied]'))
    // No chat window: the double click answers with a toast while the pill still shows.
    await host.dblclick(`${rowOf(second)} [data-testid=text]`)
    await host.waitFor(`${exists('[data-testid=toast]')} && ${exists('[data-testid=copied]')}`)
    // Both at rest (their entry animations run 300 ms).
    await host.evaluate('new Promise((r) => setTimeout(r, 400))')
    const boxes = await host.evaluate(`(() => {
      const box = (s) => { const r = document.querySelector(s).getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
      const whole = (s) => { const r = document.querySelector(s).getBoundingClientRect(); const e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2); return !!e && document.querySelector(s).contains(e); };
      return { toast: box('[data-testid=toast]'), pill: box('[data-testid=copied]'), toastShown: whole('[data-testid=toast]'), width: innerWidth, height: innerHeight };
    })()`)
    await shot(host, 'first-steps-toast-and-pill')
    const { toast, pill } = boxes
    const apart =
      toast.bottom <= pill.top || pill.bottom <= toast.top || toast.right <= pill.left || pill.right <= toast.left
    assert.ok(apart, `toast ${JSON.stringify(toast)} and pill ${JSON.stringify(pill)} overlap`)
    // The pill lets clicks through, so only the toast can be hit-tested.
    assert.ok(boxes.toastShown, 'the toast on top at its centre')
    assert.ok(
      toast.right - toast.left <= boxes.width - 24,
      `toast ${toast.right - toast.left} px wide in a ${boxes.width} px window`,
    )
    for (const b of [toast, pill])
      assert.ok(b.left >= 0 && b.right <= boxes.width && b.bottom <= boxes.height, 'inside the window')
  })

  // The boxes of the toast, the dialog's buttons and the title bar in the first frame that
  // draws the dialog opened by clicking `opening` in turn, the toast shown just before.
  async function boxesOverDialog(host, opening, buttons) {
    const box = (s) =>
      `(() => { const e = document.querySelector(${JSON.stringify(s)}); if (!e) return null; const r = e.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; })()`
    const first = await host.evaluate(`document.querySelector('[data-phrase-id]').dataset.phraseId`)
    // No chat window: the double click answers with a toast.
    await host.dblclick(`${rowOf(first)} [data-testid=text]`)
    await host.waitFor(
      `(() => { const e = document.querySelector('[data-testid=toast]'); return !!e && e.getAnimations().length === 0; })()`,
    )
    await host.evaluate(`(() => {
      window.__boxesOverDialog = null;
      const read = () => {
        if (!document.querySelector(${JSON.stringify(buttons)})) return requestAnimationFrame(read);
        window.__boxesOverDialog = { toast: ${box('[data-testid=toast]')}, buttons: ${box(buttons)}, bar: ${box('[data-testid=title-bar]')} };
      };
      requestAnimationFrame(read);
    })()`)
    for (const selector of opening) {
      await host.click(selector)
      await host.waitFor(exists(selector === opening.at(-1) ? buttons : opening[opening.indexOf(selector) + 1]), {
        timeoutMs: 20000,
      })
    }
    return host.waitFor('window.__boxesOverDialog', { timeoutMs: 20000 })
  }

  for (const [dialog, opening, buttons] of [
    ['the editor', ['[data-testid=add-phrase]'], '[data-testid=phrase-modal] [data-dialog-buttons]'],
    ['the e-mail sign-up', ['[data-testid=login]', '[data-testid=email-register]'], '[data-testid=email-submit]'],
  ]) {
    test(`a toast shown as ${dialog} opens keeps off its buttons and the title bar`, async (t) => {
      // The toast lasts 3 s; on a busy machine the dialog may come later than that: then once more.
      let seen = null
      for (let attempt = 0; attempt < 3 && !seen?.toast; attempt++) {
        const host = await guest(t)
        await sizeMainWindow(host, 350, 600)
        await host.waitFor(`document.querySelectorAll('[data-phrase-id]').length >= 1`, { timeoutMs: 20000 })
        seen = await boxesOverDialog(host, opening, buttons)
        if (seen.toast) await shot(host, `first-steps-toast-over-${opening.length}`)
        await host.stop()
      }
      assert.ok(seen.toast, 'a toast shown when the dialog was drawn')
      const { toast, bar } = seen
      const apart = (a, b) => a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left
      assert.ok(
        apart(toast, seen.buttons),
        `toast ${JSON.stringify(toast)} over the buttons ${JSON.stringify(seen.buttons)}`,
      )
      assert.ok(toast.top >= bar.bottom, `toast ${JSON.stringify(toast)} over the title bar ${JSON.stringify(bar)}`)
    })
  }
})

describe('a signed-in user', () => {
  test('adds a phrase into a typed new group with one Save, and into an existing one typed in another case', async (t) => {
    const { host, user } = await signedIn(t, (id) => {
      service.library.seed(id, { groups: [{ id: `${id}-g1`, name: 'Greetings', sort_order: 1 }] })
    })
    await host.click('[data-testid=add-phrase]')
    await host.waitFor(exists('[data-testid=phrase-modal]'))
    assert.equal(await host.evaluate(exists('[data-testid=editor-sign-in]')), false)
    await host.click('[data-testid=phrase-modal] [data-testid=submit]')
    assert.deepEqual(await host.evaluate(validationMessages('[data-testid=phrase-modal]')), [])
    await host.waitFor(exists('[data-testid=text-error]'))

    await host.click('[data-testid=group]')
    await host.type('My replies')
    await host.waitFor(exists('[data-testid=create-group-option]'))
    assert.equal(await host.evaluate(textOf('[data-testid=create-group-option]')), 'Create group “My replies”')
    await shot(host, 'first-steps-create-group')
    await host.click('[data-testid=text]')
    await host.type('Thanks, I will get back to you today.')
    await host.click('[data-testid=phrase-modal] [data-testid=submit]')
    await host.waitFor(`!${exists('[data-testid=phrase-modal]')}`, { timeoutMs: 10000 })
    assert.deepEqual(await host.evaluate(validationMessages('body')), [])
    const created = [...service.library.groups.values()].filter((g) => g.user_id === user.id && g.name === 'My replies')
    assert.equal(created.length, 1, 'one new group on the service')
    const phrase = [...service.library.phrases.values()].find(
      (p) => p.user_id === user.id && p.text === 'Thanks, I will get back to you today.',
    )
    assert.equal(phrase?.group_id, created[0].id)
    await host.waitFor(exists(`[data-group-id="${created[0].id}"] ${rowOf(phrase.id)}`))

    await host.click('[data-testid=add-phrase]')
    await host.waitFor(exists('[data-testid=phrase-modal]'))
    await host.click('[data-testid=group]')
    await host.type('  my REPLIES ')
    await host.click('[data-testid=text]')
    await host.type('Second one')
    await host.click('[data-testid=phrase-modal] [data-testid=submit]')
    await host.waitFor(`!${exists('[data-testid=phrase-modal]')}`, { timeoutMs: 10000 })
    const groupsNow = [...service.library.groups.values()].filter((g) => g.user_id === user.id)
    assert.deepEqual(groupsNow.map((g) => g.name).sort(), ['Greetings', 'My replies'], 'no near-duplicate group')
    const second = [...service.library.phrases.values()].find((p) => p.user_id === user.id && p.text === 'Second one')
    assert.equal(second?.group_id, created[0].id)
  })

  test("a category shared for viewing is offered neither as the editor's nor as the move's target", async (t) => {
    const owner = service.signIn({ email: `owner-${++userCount}@example.test` }).user
    const { host, user } = await signedIn(t, (id) => {
      service.library.seed(owner.id, {
        categories: [
          { id: `${id}-viewer`, name: 'Read here', sort_order: 1 },
          { id: `${id}-editor`, name: 'Write here', sort_order: 2 },
        ],
        groups: [
          { id: `${id}-vg`, name: 'Viewer group', category_id: `${id}-viewer`, sort_order: 1 },
          { id: `${id}-eg`, name: 'Editor group', category_id: `${id}-editor`, sort_order: 1 },
        ],
      })
      service.library.setMemberRole(`${id}-viewer`, id, 'viewer')
      service.library.setMemberRole(`${id}-editor`, id, 'editor')
      service.library.seed(id, {
        groups: [
          { id: `${id}-mine`, name: 'Mine', sort_order: 1 },
          { id: `${id}-other`, name: 'Other', sort_order: 2 },
        ],
        phrases: [{ id: `${id}-p1`, group_id: `${id}-mine`, text: 'Movable', sort_order: 1 }],
      })
    })
    await host.waitFor(exists(rowOf(`${user.id}-p1`)))
    await host.rightClick(rowOf(`${user.id}-p1`))
    await host.click('[data-menu-entry=edit]')
    await host.waitFor(exists('[data-testid=phrase-modal]'))
    await host.click('[data-testid=group]')
    await host.press('Ctrl+a')
    await host.press('Backspace')
    await host.waitFor(exists('[data-testid=group-option]'))
    assert.deepEqual(await host.evaluate(optionTexts('[data-testid=group-option]')), [
      'Default Category - Mine',
      'Default Category - Other',
      'Write here - Editor group',
    ])
    await host.click('[data-testid=add-group]')
    await host.click('[data-testid=category]')
    await host.waitFor(exists('[data-testid=category-option]'))
    assert.deepEqual(await host.evaluate(optionTexts('[data-testid=category-option]')), [
      'Default Category',
      'Write here',
    ])
    await host.click('[role=dialog] [data-testid=cancel]')
    // The group dialog's layer is gone before the editor's Cancel is aimed at.
    await host.waitFor(`!${exists('[data-testid=category]')}`)
    await host.click('[data-testid=phrase-modal] [data-testid=cancel]')
    await host.waitFor(`!${exists('[data-testid=phrase-modal]')}`)

    await host.rightClick(rowOf(`${user.id}-p1`))
    await host.click('[data-menu-entry=moveTo]')
    await host.waitFor(exists('[data-testid=group-option]'))
    assert.deepEqual(await host.evaluate(optionTexts('[data-testid=group-option]')), [
      'Default Category - Other',
      'Write here - Editor group',
    ])
    await host.click('[role=dialog] [data-testid=cancel]')

    await host.click('[data-testid=category-header]')
    await host.waitFor(exists(`[data-category-id="${user.id}-viewer"]`))
    assert.equal(await host.evaluate(exists(`[data-category-id="${user.id}-viewer"][data-view-only]`)), true)
    assert.equal(await host.evaluate(exists(`[data-category-id="${user.id}-editor"][data-view-only]`)), false)
  })

  test('a role lowered to viewer while the editor is open: Save names the role and writes nothing', async (t) => {
    const owner = service.signIn({ email: `owner-${++userCount}@example.test` }).user
    const { host, user } = await signedIn(t, (id) => {
      service.library.seed(owner.id, {
        categories: [{ id: `${id}-team`, name: 'Team', sort_order: 1 }],
        groups: [{ id: `${id}-tg`, name: 'Team group', category_id: `${id}-team`, sort_order: 1 }],
      })
      service.library.setMemberRole(`${id}-team`, id, 'editor')
    })
    await host.click('[data-testid=add-phrase]')
    await host.waitFor(exists('[data-testid=phrase-modal]'))
    await host.click('[data-testid=group]')
    await host.type('team group')
    await host.click('[data-testid=text]')
    await host.type('Not for viewers')
    service.library.setMemberRole(`${user.id}-team`, user.id, 'viewer')
    await host.click('[data-testid=phrase-modal] [data-testid=submit]')
    await host.waitFor(
      `${textOf('[data-testid=toast-message]')} === 'You can only view “Team”: nothing was saved there.'`,
      { timeoutMs: 10000 },
    )
    await shot(host, 'first-steps-role-refusal')
    assert.equal(await host.evaluate(exists('[data-testid=phrase-modal]')), true, 'the editor keeps what was typed')
    assert.equal(
      [...service.library.phrases.values()].some((p) => p.text === 'Not for viewers'),
      false,
    )
  })

  test('a double-click send marks its row within 300 ms of the delivery', async (t) => {
    const chat = await startChat(work, 'First steps chat')
    t.after(() => chat.stop())
    const { host, user } = await signedIn(t, (id) => {
      service.library.seed(id, {
        groups: [{ id: `${id}-g1`, name: 'Greetings', sort_order: 1 }],
        phrases: [{ id: `${id}-p1`, group_id: `${id}-g1`, text: 'Marked when sent', sort_order: 1 }],
      })
    })
    const row = rowOf(`${user.id}-p1`)
    await host.waitFor(exists(row))
    const main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 10000, 'main window shown')
    activate(chat.id)
    await until(
      () => frameOf(main).x === frameOf(chat.id).x + frameOf(chat.id).width,
      6000,
      'attached to the chat window',
    )
    // The page notes the moment the mark is drawn; the chat window's output gives the delivery's.
    await host.evaluate(`(() => {
      window.__sentMarkAt = null;
      new MutationObserver((_, o) => { if (document.querySelector(${JSON.stringify(`${row} [data-testid=sent-mark]`)})) { window.__sentMarkAt = Date.now(); o.disconnect(); } })
        .observe(document.body, { childList: true, subtree: true });
    })()`)
    const from = chat.out.length
    await host.dblclick(`${row} [data-testid=text]`)
    await chat.waitFor(/sent Marked when sent\n/, 8000, from)
    const deliveredAt = Date.now()
    await host.waitFor('window.__sentMarkAt !== null', { timeoutMs: 5000 })
    const markAt = await host.evaluate('window.__sentMarkAt')
    assert.ok(markAt - deliveredAt <= 300, `the mark came ${markAt - deliveredAt} ms after the delivery`)
    assert.equal(await host.evaluate(textOf(`${row} [data-testid=sent-mark]`)), 'Sent')
    await shot(host, 'first-steps-sent-mark')
  })

  // A wheel turn scrolls smoothly, over more frames the busier the machine is: the place
  // is read once the list has stood still for a while.
  const settled = `new Promise((resolve) => {
    const s = document.querySelector('.phrase-scroll');
    let last = -1, still = 0;
    const look = () => {
      still = s.scrollTop === last ? still + 1 : 0;
      last = s.scrollTop;
      if (still >= 10) resolve(true); else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  })`

  // 500 phrases in 10 groups of 50.
  const seedLongList = (id) => {
    const groups = Array.from({ length: 10 }, (_, g) => ({
      id: `${id}-g${g}`,
      name: `Group ${g + 1}`,
      sort_order: g + 1,
    }))
    const phrases = groups.flatMap((group, g) =>
      Array.from({ length: 50 }, (_, p) => ({
        id: `${id}-p${g}-${p}`,
        group_id: group.id,
        text: `Phrase ${g + 1}.${p + 1}`,
        sort_order: p + 1,
      })),
    )
    service.library.seed(id, { groups, phrases })
  }

  test('sort mode on and off keeps the phrase at the top of the view in its place', async (t) => {
    const { host } = await signedIn(t, seedLongList)
    await sizeMainWindow(host, 350, 600)
    await host.waitFor(`document.querySelectorAll('[data-phrase-id]').length >= 10`, { timeoutMs: 20000 })
    // Scroll to the middle with the wheel, as far as the drawn list allows each turn.
    const scroller = '.phrase-scroll'
    for (let turn = 0; turn < 60; turn++) {
      const { top, height } = await host.evaluate(
        `(() => { const s = document.querySelector('.phrase-scroll'); return { top: s.scrollTop, height: s.scrollHeight }; })()`,
      )
      if (top > 9000 && height > 18000) break
      await host.wheel(scroller, 600)
    }
    await host.evaluate(settled, { timeoutMs: 20000 })
    const firstVisible = `(() => {
      const s = document.querySelector('.phrase-scroll'); const top = s.getBoundingClientRect().top;
      const row = [...s.querySelectorAll('[data-phrase-id]')].find((r) => r.getBoundingClientRect().bottom > top + 40);
      return { id: row.dataset.phraseId, offset: row.getBoundingClientRect().top - top };
    })()`
    const offsetOf = (id) =>
      `(() => { const s = document.querySelector('.phrase-scroll'); return document.querySelector('[data-phrase-id="${id}"]').getBoundingClientRect().top - s.getBoundingClientRect().top; })()`
    const before = await host.evaluate(firstVisible)
    assert.ok((await host.evaluate(`document.querySelector('.phrase-scroll').scrollTop`)) > 5000, 'scrolled far down')
    for (const [mode, handles] of [
      ['on', true],
      ['off', false],
    ]) {
      await host.click('[data-testid=toggle-sort]')
      await host.waitFor(`${exists('.drag-handle')} === ${handles}`)
      await host.evaluate(settled, { timeoutMs: 20000 })
      const offset = await host.evaluate(offsetOf(before.id))
      assert.ok(
        Math.abs(offset - before.offset) <= 50,
        `sort mode ${mode}: ${before.id} moved from ${before.offset} to ${offset} px`,
      )
    }
  })

  test('sort mode turned on at the end of 500 phrases keeps the first phrase in view in its place in every frame', async (t) => {
    const { host } = await signedIn(t, seedLongList)
    await sizeMainWindow(host, 350, 600)
    await host.waitFor(`document.querySelectorAll('[data-phrase-id]').length >= 10`, { timeoutMs: 20000 })
    // Down to the end with the wheel: each turn draws more rows, until the last one is in view.
    const atEnd = `(() => { const s = document.querySelector('.phrase-scroll'); return !!document.querySelector('[data-phrase-id$="-p9-49"]') && s.scrollTop + s.clientHeight >= s.scrollHeight - 2; })()`
    for (let turn = 0; turn < 80 && !(await host.evaluate(atEnd)); turn++) {
      await host.wheel('.phrase-scroll', 3000)
      await host.evaluate(settled, { timeoutMs: 20000 })
    }
    assert.equal(await host.evaluate(atEnd), true, 'the list is scrolled to its end')
    // Every frame from the click on for 2 s: where the phrase first in view stands (null while it is not drawn).
    await host.evaluate(`(() => {
      const s = document.querySelector('.phrase-scroll'); const top = () => s.getBoundingClientRect().top;
      const row = [...s.querySelectorAll('[data-phrase-id]')].find((r) => r.getBoundingClientRect().bottom > top() + 40);
      const id = row.dataset.phraseId, offset = row.getBoundingClientRect().top - top();
      let clickAt = null;
      document.querySelector('[data-testid=toggle-sort]').addEventListener('mousedown', () => (clickAt = performance.now()), { once: true, capture: true });
      window.__sortFrames = new Promise((resolve) => {
        const frames = [];
        const look = () => {
          if (clickAt !== null) {
            const now = document.querySelector('[data-phrase-id="' + id + '"]');
            frames.push(now ? Math.round(now.getBoundingClientRect().top - top() - offset) : null);
            if (performance.now() - clickAt >= 2000) return resolve({ id, frames });
          }
          requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      });
    })()`)
    await host.click('[data-testid=toggle-sort]')
    const { id, frames } = await host.evaluate('window.__sortFrames', { timeoutMs: 30000 })
    assert.ok(frames.length > 0)
    const astray = frames.filter((shift) => shift === null || Math.abs(shift) > 50)
    assert.deepEqual(astray, [], `${id} in the ${frames.length} frames: ${frames.join(' ')}`)
    assert.equal(await host.evaluate(exists('.drag-handle')), true, 'sort mode is on')
  })
})
