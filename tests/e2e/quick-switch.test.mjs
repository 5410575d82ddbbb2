// The window the user chose: two chat windows of a real toolkit (GTK, under
// chat programs' image names), the front window switched 150 ms before each
// double-click on a phrase, made with the X pointer as a user's (so the
// click brings the main window to the front), while every core is busy.
// Each phrase must reach the window that was in front, never the other one.
// The busy loops are this test's own and end with it.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { activate, frameOf, until, windowsOf } from './support/chat.mjs'
import { startBusyLoops, startGtkChat } from './support/gtk-chat.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const work = mkdtempSync(path.join(tmpdir(), 'velbrook-switch-e2e-'))
const TEXT = 'Hello from the quick switch'
let service
let host
let chats
let main
let phraseId

before(async () => {
  service = await startFakeService()
  // Both at the same place: the main window docks at the same spot beside either.
  chats = [
    await startGtkChat(work, 'GTK chat one', { imageName: 'Telegram.exe' }),
    await startGtkChat(work, 'GTK chat two', { imageName: 'Discord.exe' }),
  ]
  const account = service.signIn({ email: 'switch@example.test', display_name: 'Switch User' })
  const groupId = `${account.user.id}-g1`
  phraseId = `${account.user.id}-p1`
  service.library.seed(account.user.id, {
    groups: [{ id: groupId, name: 'Greetings', sort_order: 1 }],
    phrases: [{ id: phraseId, group_id: groupId, sort_order: 1, title: 'Hi', text: TEXT }],
  })
  host = await startHost({ fakeService: service })
  await signInWithTokens(host, account)
  await host.waitFor(`!!document.querySelector('[data-phrase-id="${phraseId}"]')`, { timeoutMs: 20000 })
  main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 10000, 'main window shown')
  activate(chats[0].id)
  await until(() => frameOf(main).x === frameOf(chats[0].id).x + frameOf(chats[0].id).width, 8000, 'attached')
})

after(async () => {
  await host?.stop()
  for (const chat of chats ?? []) await chat.stop()
  await service?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

const toastText = () =>
  host.evaluate(
    `[...document.querySelectorAll('[data-testid=toast-message]')].map((toast) => toast.textContent.trim())`,
  )

// The phrase's text on the screen, where the pointer double-clicks it.
async function phraseOnScreen() {
  const box = await host.evaluate(
    `(() => { const r = document.querySelector('[data-phrase-id="${phraseId}"] [data-testid=text]').getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 } })()`,
  )
  const frame = frameOf(main)
  return { x: Math.round(frame.x + box.x), y: Math.round(frame.y + box.y) }
}

test('20 quick switches under busy loops: each phrase goes to the window in front', async () => {
  const sent = () => chats.map((chat) => chat.lines('sent ').length)
  const busy = startBusyLoops()
  try {
    for (let round = 0; round < 20; round++) {
      const target = round % 2
      const before = sent()
      activate(chats[target].id)
      await sleep(150)
      const at = await phraseOnScreen()
      execFileSync(
        'xdotool',
        ['mousemove', '--sync', at.x, at.y, 'click', '--repeat', '2', '--delay', '60', '1'].map(String),
      )
      const expected = before.map((count, i) => (i === target ? count + 1 : count))
      await until(
        () => sent()[target] === expected[target],
        15000,
        `round ${round + 1}: the phrase in chat ${target + 1}`,
      ).catch(async (error) => {
        // What the user saw instead: the page's message, and where the phrases went.
        throw new Error(
          `${error.message}; sent ${JSON.stringify(sent())}; message: ${JSON.stringify(await toastText())}`,
        )
      })
      assert.deepEqual(sent(), expected, `round ${round + 1}: sent into the window in front only`)
    }
  } finally {
    await busy.stop()
  }
  // A delivery into the wrong window would also have left its round's one short.
  assert.deepEqual(sent(), [10, 10])
  for (const chat of chats)
    assert.ok(
      chat.lines('sent ').every((text) => text === TEXT),
      chat.lines('sent '),
    )
})
