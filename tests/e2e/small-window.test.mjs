// The main window at its smallest size (350 x 600) and at the docked height:
// dialogs keep their buttons in view, names the user chooses from are shown
// whole, and field hints fit in every language. The real program against the
// fake service; what counts is what the rendered page shows where.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { sizeMainWindow } from './support/main-window-size.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { exists } from './support/page-expressions.mjs'

const LANGUAGES = ['en', 'zh-CN', 'zh-TW', 'ko', 'ja']
let service

before(async () => {
  service = await startFakeService()
})
after(() => service?.stop())

const gone = (selector) => `!document.querySelector(${JSON.stringify(selector)})`

// Inside the viewport, and the element itself is what a click at its centre meets.
const reachable = (selector) => `(() => {
  const el = document.querySelector(${JSON.stringify(selector)});
  const r = el.getBoundingClientRect();
  return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth &&
    el.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));
})()`

// The texts among `selector` that are cut: wider than their box, or running
// out of the sides of `within`. (Lists scroll, so rows below their end count.)
const cutTexts = (selector, within) => `(() => {
  const frame = document.querySelector(${JSON.stringify(within)}).getBoundingClientRect();
  return [...document.querySelectorAll(${JSON.stringify(selector)})]
    .filter((el) => {
      const r = el.getBoundingClientRect();
      return el.scrollWidth > el.clientWidth + 1 || r.left < frame.left - 0.5 || r.right > frame.right + 0.5;
    })
    .map((el) => el.textContent.trim());
})()`

// `inner` lies wholly inside `outer`.
const inside = (inner, outer) => `(() => {
  const a = document.querySelector(${JSON.stringify(inner)}).getBoundingClientRect();
  const b = document.querySelector(${JSON.stringify(outer)}).getBoundingClientRect();
  return a.top >= b.top - 0.5 && a.left >= b.left - 0.5 && a.bottom <= b.bottom + 0.5 && a.right <= b.right + 0.5;
})()`

// The width a field's placeholder needs in the field's font, and the room
// inside the field. (The hints are drawn in their field's own font.)
const placeholderRoom = (selector) => `(() => {
  const field = document.querySelector(${JSON.stringify(selector)});
  const style = getComputedStyle(field);
  const context = document.createElement('canvas').getContext('2d');
  context.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
  const text = style.textTransform === 'uppercase' ? field.placeholder.toUpperCase() : field.placeholder;
  const spacing = parseFloat(style.letterSpacing) || 0;
  return {
    text,
    needs: Math.ceil(context.measureText(text).width + spacing * text.length),
    room: Math.floor(field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)),
  };
})()`

// An open choice list of a small dialog: its names whole, the list inside the
// dialog, and the dialog's buttons in view; then the dialog is cancelled.
async function assertListInDialog(host, list, names, what) {
  await host.waitFor(exists(`[data-testid=${list}] li`), { timeoutMs: 5000 })
  assert.deepEqual(await host.evaluate(cutTexts(names, '[role=dialog] > div')), [], `${what}: names cut`)
  assert.ok(
    await host.evaluate(inside(`[data-testid=${list}]`, '[role=dialog] > div')),
    `${what}: the list inside its dialog`,
  )
  for (const part of ['cancel', 'submit'])
    assert.ok(await host.evaluate(reachable(`[role=dialog] [data-testid=${part}]`)), `${what}: ${part} reachable`)
  await host.click('[data-testid=cancel]')
}

async function withLanguage(host, language) {
  await host.evaluate(`localStorage.setItem('locale', ${JSON.stringify(language)})`)
  await host.send('Page.reload')
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
}

function assertFits(measured, where) {
  assert.ok(
    measured.needs <= measured.room,
    `${where}: "${measured.text}" needs ${measured.needs} px, the field has ${measured.room}`,
  )
}

// Header, Cancel and Save of the editor at the smallest window, the docked
// height and a taller one: inside the viewport and not covered, with the
// fields between them scrolled to their end.
test('the phrase editor keeps its header and buttons in view at every window height', async (t) => {
  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  for (const [width, height] of [
    [350, 600],
    [350, 625],
    [400, 800],
  ]) {
    await sizeMainWindow(host, width, height)
    await host.click('[data-testid=add-phrase]')
    await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })
    await host.wheel('[data-testid=phrase-modal-body]', 3000)
    await host.waitFor(
      `(() => { const b = document.querySelector('[data-testid=phrase-modal-body]'); return b.scrollTop + b.clientHeight >= b.scrollHeight - 1; })()`,
    )
    for (const part of ['close', 'cancel', 'submit']) {
      assert.ok(
        await host.evaluate(reachable(`[data-testid=phrase-modal] [data-testid=${part}]`)),
        `${part} reachable at ${width}x${height}`,
      )
    }
    const cancel = await host.evaluate(
      `(() => { const r = document.querySelector('[data-testid=phrase-modal] [data-testid=cancel]').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`,
    )
    await host.click(cancel)
    await host.waitFor(gone('[data-testid=phrase-modal]'), { timeoutMs: 5000 })
  }
})

test("a guest's field hints fit at 350 px in every language", async (t) => {
  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  await sizeMainWindow(host, 350, 600)
  for (const language of LANGUAGES) {
    await withLanguage(host, language)
    await host.click('[data-testid=add-phrase]')
    await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })
    for (const field of ['title', 'group'])
      assertFits(
        await host.evaluate(placeholderRoom(`[data-testid=phrase-modal] [data-testid=${field}]`)),
        `${language} editor ${field}`,
      )
    await host.click('[data-testid=phrase-modal] [data-testid=cancel]')

    await host.click('[data-testid=login]')
    await host.click('[data-testid=email-register]')
    await host.waitFor(exists('[data-testid=email-form] input[autocomplete=one-time-code]'), { timeoutMs: 5000 })
    assertFits(
      await host.evaluate(placeholderRoom('[data-testid=email-form] input[autocomplete=one-time-code]')),
      `${language} verification code`,
    )
  }
})

test("a member's choices show whole: group and category lists, the move-to dialog, members and the share code hint", async (t) => {
  const me = service.signIn({ email: 'priya.ramanathan@example.test', display_name: 'Priya Ramanathan-Krishnamurthy' })
  const namesake = service.signIn({
    email: 'priya.ramanathan@support.example.test',
    display_name: 'priya.ramanathan',
  }).user
  const other = service.signIn({
    email: 'a.rather.long.address@example.test',
    display_name: '山田 花子（カスタマーサポート担当）',
  }).user
  const id = me.user.id
  service.library.ownedWithRole = true
  t.after(() => (service.library.ownedWithRole = false))
  service.library.seed(id, {
    categories: [
      { id: `${id}-team`, name: 'Team', sort_order: 1 },
      { id: `${id}-long`, name: 'Customer Support - Refunds and Returns (EMEA)', sort_order: 2 },
    ],
    groups: [
      { id: `${id}-g1`, name: 'Customer Support - Refunds and Escalations', sort_order: 1 },
      {
        id: `${id}-g2`,
        name: 'Customer Support - Refunds for damaged deliveries',
        category_id: `${id}-long`,
        sort_order: 1,
      },
      ...Array.from({ length: 8 }, (_, i) => ({
        id: `${id}-x${i}`,
        name: `Follow-ups for returned parcels, batch ${i + 1}`,
        sort_order: i + 2,
      })),
    ],
    phrases: [{ group_id: `${id}-g1`, text: 'Thank you for contacting us.', sort_order: 1 }],
  })
  service.library.setMemberRole(`${id}-team`, namesake.id, 'editor')
  service.library.setMemberRole(`${id}-team`, other.id, 'viewer')

  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await signInWithTokens(host, me)
  await host.waitFor(exists('[data-phrase-id]'), { timeoutMs: 30000 })
  await sizeMainWindow(host, 350, 600)

  await host.click('[data-testid=add-phrase]')
  await host.click('[data-testid=phrase-modal] [data-testid=group]')
  await host.waitFor(exists('[data-testid=group-option]'), { timeoutMs: 5000 })
  assert.deepEqual(await host.evaluate(cutTexts('[data-testid=group-option]', '[data-testid=group-list]')), [])
  await host.press('Escape')
  await host.click('[data-testid=phrase-modal] [data-testid=cancel]')

  await host.rightClick('[data-phrase-id]')
  await host.click('[data-testid=phrase-menu] [data-menu-entry=moveTo]')
  await assertListInDialog(host, 'group-list', '[data-testid=group-option] span', 'move-to')

  await host.rightClick('[data-testid=group-header]')
  await host.click('[data-testid=group-menu] [data-menu-entry=renameGroup]')
  await host.click('[data-testid=category-toggle]')
  await assertListInDialog(host, 'category-list', '[data-testid=category-option]', 'group dialog')

  await host.click('[data-testid=category-header]')
  await host.rightClick(`[data-category-id="${id}-team"]`)
  await host.click('[data-testid=category-menu] [data-menu-entry=members]')
  await host.waitFor('document.querySelectorAll("[data-testid=member-row]").length === 3', { timeoutMs: 10000 })
  assert.deepEqual(
    await host.evaluate(cutTexts('[data-testid=member-row] p', '[data-testid=members-modal] [role=dialog]')),
    [],
  )
  const rows = await host.evaluate(
    `[...document.querySelectorAll('[data-testid=member-row]')].map((row) => row.innerText.replace(/\\s+/g, ' ').trim())`,
  )
  assert.ok(
    rows.some(
      (row) => row.includes('Priya Ramanathan-Krishnamurthy (You)') && row.includes('priya.ramanathan@example.test'),
    ),
    rows.join(' | '),
  )
  assert.ok(
    rows.some((row) => row.includes('priya.ramanathan@support.example.test')),
    rows.join(' | '),
  )
  await host.click('[data-testid=members-close]')

  for (const language of LANGUAGES) {
    await withLanguage(host, language)
    await host.waitFor(exists('[data-phrase-id]'), { timeoutMs: 20000 })
    if (!(await host.evaluate(exists('[data-testid=chip-join]')))) await host.click('[data-testid=category-header]')
    await host.click('[data-testid=chip-join]')
    await host.waitFor(exists('[data-testid=join-code]'), { timeoutMs: 5000 })
    assertFits(await host.evaluate(placeholderRoom('[data-testid=join-code]')), `${language} share code`)
    await host.click('[data-testid=join-close]')
  }
})
