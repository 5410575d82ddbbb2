// Homes with little room left (1, 6 and 12 MiB free on a 64 MB file
// system), where a small write still fits: a theme change and an edit, an
// orderly quit, a restart: the theme is kept and the edit is on the service
// and in the local copy, with no word of a full disk. A guest on 1 MiB gets
// the guide. (A disk without room is full-disk.test.mjs.)
// Mounting the file system needs root (scripts/test-session runs the tests
// as root where it can); without it the test says so and skips.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { rmSync } from 'node:fs'
import { makeHome, startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { storedRecords } from './support/stored-records.mjs'
import { chooseOption } from './support/select.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { fillLeaving, freeSpace, tryMount } from './support/small-disk.mjs'
import { exists, rowOf } from './support/page-expressions.mjs'

const MiB = 1024 * 1024
const SETTING_WAITS = 'A setting could not be saved yet: the disk is full.'
const SAVE_FAILED = 'Could not save on this computer:'
const EDITED = 'edited on a nearly full disk'

const TOAST_RECORDER = `(() => {
  window.__seenToasts = []
  new MutationObserver(() => {
    for (const node of document.querySelectorAll('[data-testid=toast-message]')) {
      const text = node.textContent
      if (text && !window.__seenToasts.includes(text)) window.__seenToasts.push(text)
    }
  }).observe(document.body, { subtree: true, childList: true, characterData: true })
})()`
const seenToasts = (host) => host.evaluate('window.__seenToasts.slice()')

async function chooseDarkTheme(host) {
  await host.click('[data-testid=settings-button]')
  await host.waitFor(`!!document.querySelector('[data-testid=theme]')?.offsetParent`)
  await chooseOption(host, '[data-testid=theme]', 'dark')
  await host.waitFor(`document.documentElement.classList.contains('dark')`)
  await host.click('[data-testid=settings-close]')
}

async function editFirstPhrase(host, id) {
  await host.waitFor(exists(rowOf(id)))
  await host.rightClick(rowOf(id))
  await host.click('[data-menu-entry=edit]')
  await host.waitFor(exists('[data-testid=phrase-modal]'))
  await host.click('[data-testid=phrase-modal] [data-testid=text]')
  await host.press('Ctrl+a')
  await host.send('Input.insertText', { text: EDITED })
  await host.click('[data-testid=phrase-modal] [data-testid=submit]')
  await host.waitFor(`!document.querySelector('[data-testid=phrase-modal]')`, { timeoutMs: 20000 })
}

for (const [freeMiB, signedIn] of [
  [1, true],
  [6, true],
  [12, true],
  [1, false],
]) {
  test(`${freeMiB} MiB free, ${signedIn ? 'signed in: the theme and the edit kept' : 'a guest: the guide and the theme kept'}, no word of a full disk`, async (t) => {
    const home = makeHome()
    const refusal = tryMount(home)
    if (refusal) {
      rmSync(home, { recursive: true, force: true })
      return t.skip(`no 64 MB file system as the home: ${refusal}`)
    }
    const service = await startFakeService()
    let host
    t.after(async () => {
      await host?.stop()
      await service.stop()
      execFileSync('umount', ['-l', home])
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
    })
    let firstId = null
    let userId = null
    if (signedIn) {
      const account = service.signIn({ email: `near-${freeMiB}@example.test`, display_name: 'Near' })
      userId = account.user.id
      firstId = `${userId}-p1`
      service.library.seed(userId, {
        groups: [{ id: `${userId}-g1`, name: 'Near', sort_order: 1 }],
        phrases: Array.from({ length: 5 }, (_, i) => ({
          id: `${userId}-p${i + 1}`,
          group_id: `${userId}-g1`,
          text: `near ${i + 1}`,
          sort_order: i + 1,
        })),
      })
      // An earlier run stores the library and the sign-in with room.
      const earlier = await startHost({ home, fakeService: service })
      await signInWithTokens(earlier, account)
      await earlier.waitFor(exists(rowOf(firstId)), { timeoutMs: 30000 })
      assert.equal(await earlier.stop(), 0)
    }
    const left = fillLeaving(home, freeMiB * MiB)
    assert.ok(Math.abs(left - freeMiB * MiB) < MiB, `${left} bytes free`)

    host = await startHost({ home, fakeService: service })
    if (signedIn) await host.waitFor(exists(rowOf(firstId)), { timeoutMs: 30000 })
    else
      await host.waitFor(
        `[...document.querySelectorAll('[data-testid=group-name]')].some((g) => g.textContent.trim() === 'User Guide')`,
        { timeoutMs: 30000 },
      )
    await host.evaluate(TOAST_RECORDER)
    await chooseDarkTheme(host)
    if (signedIn) await editFirstPhrase(host, firstId)
    const toasts = await seenToasts(host)
    const storedEdit = signedIn
      ? await host.evaluate(
          `${storedRecords(`VelbrookDB_${userId}`, ['phrases'])}.then((s) => s.phrases.find((p) => p.id === ${JSON.stringify(firstId)})?.text)`,
        )
      : null
    assert.equal(await host.stop(), 0, 'the quit is orderly')
    host = await startHost({ home, fakeService: service })
    await host.waitFor(
      `document.readyState === 'complete' && !!document.querySelector('[data-testid=settings-button]')`,
    )
    const dark = await host.evaluate(`document.documentElement.classList.contains('dark')`)
    // A small write fits in this much room: the theme is simply kept.
    assert.equal(dark, true, `the theme after the restart; toasts: ${JSON.stringify(toasts)}`)
    assert.ok(!toasts.some((text) => text.startsWith(SETTING_WAITS)), 'nothing had to wait')
    if (signedIn) {
      assert.equal(service.library.phrasesFor(userId).find((p) => p.id === firstId)?.text, EDITED)
      assert.equal(storedEdit, EDITED, `the local copy's text; toasts: ${JSON.stringify(toasts)}`)
      assert.ok(!toasts.some((text) => text.startsWith(SAVE_FAILED)), 'the local save is not refused')
    }
    freeSpace(home)
  })
}
