// Forms that answer where the user looks: a refused Save in the phrase
// editor at the docked height, after a long text scrolled the editor, and a
// guest's editor, read-only under its sign-in line. The real program against
// the fake service, driven by clicks and keys.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { sizeMainWindow } from './support/main-window-size.mjs'
import { startPhraseWithoutGroup } from './support/phrase-editor.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { exists } from './support/page-expressions.mjs'

let service
before(async () => {
  service = await startFakeService()
})
after(() => service?.stop())

// The element lies wholly inside the viewport and inside `within`'s box.
const shownInside = (selector, within) => `(() => {
  const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
  const b = document.querySelector(${JSON.stringify(within)}).getBoundingClientRect();
  return r.top >= Math.max(0, b.top) - 0.5 && r.bottom <= Math.min(innerHeight, b.bottom) + 0.5;
})()`

const focusedIs = (selector) => `document.activeElement === document.querySelector(${JSON.stringify(selector)})`

test('a Save refused for an empty group shows the group message in view and focuses the field', async (t) => {
  const account = service.signIn({ email: 'forms-1@example.test', display_name: 'Forms User' })
  service.library.seed(account.user.id, { groups: [{ id: `${account.user.id}-g`, name: 'Greetings', sort_order: 1 }] })
  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await signInWithTokens(host, account)
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  await host.waitFor(exists('[data-testid=add-phrase]'), { timeoutMs: 20000 })
  await sizeMainWindow(host, 350, 625)

  await startPhraseWithoutGroup(host, Array.from({ length: 24 }, (_, i) => `Line ${i + 1} of a long text`).join('\n'))
  const scrolled = await host.evaluate(`document.querySelector('[data-testid=phrase-modal-body]').scrollTop`)
  assert.ok(scrolled > 0, `the long text scrolled the editor body (scrollTop ${scrolled})`)

  await host.click('[data-testid=phrase-modal] [data-testid=submit]')
  await host.waitFor(exists('[data-testid=group-error]'), { timeoutMs: 5000 })
  await host.waitFor(focusedIs('[data-testid=phrase-modal] [data-testid=group]'), { timeoutMs: 5000 })
  for (const part of ['group-error', 'group'])
    assert.ok(
      await host.evaluate(
        shownInside(`[data-testid=phrase-modal] [data-testid=${part}]`, '[data-testid=phrase-modal-body]'),
      ),
      `${part} inside the visible part of the editor`,
    )
  assert.equal(
    await host.evaluate(`document.querySelector('[data-testid=group-error]').textContent.trim()`),
    'Choose a group, or type the name of a new one.',
  )
  assert.deepEqual(service.library.phrasesFor(account.user.id), [], 'nothing stored')
})

test("a guest's editor is read-only, and its Login button stays in view and opens the sign-in", async (t) => {
  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  await sizeMainWindow(host, 350, 600)
  await host.click('[data-testid=add-phrase]')
  await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })

  const editable = await host.evaluate(`[...document.querySelectorAll(
      '[data-testid=phrase-modal] input, [data-testid=phrase-modal] textarea')]
    .filter((el) => !el.matches(':disabled') && !el.readOnly).map((el) => el.dataset.testid || el.id)`)
  assert.deepEqual(editable, [], 'no field takes input')
  // A click into the text box and typing change nothing.
  await host.click('[data-testid=phrase-modal] [data-testid=text]')
  await host.type('typed')
  assert.equal(await host.evaluate(`document.querySelector('[data-testid=phrase-modal] [data-testid=text]').value`), '')

  await host.wheel('[data-testid=phrase-modal-body]', 3000)
  const login = '[data-testid=editor-sign-in] [data-testid=sign-in-login]'
  assert.ok(await host.evaluate(shownInside(login, '[data-testid=phrase-modal]')), 'Login in view after scrolling')
  await host.click(login)
  await host.waitFor(exists('[data-testid=login-dialog]'), { timeoutMs: 10000 })
})
