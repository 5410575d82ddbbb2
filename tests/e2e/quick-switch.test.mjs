// The window the user chose: two chat windows of a real toolkit (GTK, under
// chat programs' image names), the front window switched 150 ms before each
// double-click on a phrase, or switched to the other window and back within
// 25 ms right before it, made with the X pointer as a user's (so the click
// brings the main window to the front), idle and while every core is busy.
// Each phrase must reach the window that was in front, never the other one.
// The busy loops are these tests' own and end with them.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { activate, activeWindow, frameOf, until, windowsOf } from './support/chat.mjs'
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

const sent = () => chats.map((chat) => chat.lines('sent ').length)

// Double-clicks the phrase and waits until it arrived in chat `target` only.
// (No --sync on the move: xdotool waits forever for a pointer already there.)
async function sendExpecting(target, round) {
  const before = sent()
  const at = await phraseOnScreen()
  execFileSync('xdotool', ['mousemove', at.x, at.y, 'click', '--repeat', '2', '--delay', '60', '1'].map(String))
  const expected = before.map((count, i) => (i === target ? count + 1 : count))
  await until(
    () => sent()[target] === expected[target],
    15000,
    `round ${round + 1}: the phrase in chat ${target + 1}`,
  ).catch(async (error) => {
    // What the user saw instead: the page's message, and where the phrases went.
    // And what the host said of its last deliveries (a toast may have gone by then).
    const hostLines = host
      .stdout()
      .split('\n')
      .filter((line) => /send|deliver|refus|paste|attach/i.test(line))
      .slice(-8)
    throw new Error(
      `${error.message}; sent ${JSON.stringify(sent())}; message: ${JSON.stringify(await toastText())}; ` +
        `host: ${JSON.stringify(hostLines)}`,
    )
  })
  assert.deepEqual(sent(), expected, `round ${round + 1}: sent into the window in front only`)
}

test('20 quick switches under busy loops: each phrase goes to the window in front', async () => {
  const at = sent()
  const busy = startBusyLoops()
  try {
    for (let round = 0; round < 20; round++) {
      const target = round % 2
      activate(chats[target].id)
      await sleep(150)
      await sendExpecting(target, round)
    }
  } finally {
    await busy.stop()
  }
  // A delivery into the wrong window would also have left its round's one short.
  assert.deepEqual(
    sent().map((count, i) => count - at[i]),
    [10, 10],
  )
  for (const chat of chats)
    assert.ok(
      chat.lines('sent ').every((text) => text === TEXT),
      chat.lines('sent '),
    )
})

// Brings a chat window to the front and waits until xdotool saw it there;
// the main window, docked beside one chat window or the other meanwhile,
// may come to the front again before xdotool looks (it would wait forever):
// then a bounded wait, and the main window in front.
async function bringToFront(index, what) {
  try {
    execFileSync('xdotool', ['windowactivate', '--sync', String(chats[index].id)], { timeout: 3000 })
  } catch {
    // timed out: checked below
  }
  // No window is active for a moment during a switch: xdotool then fails.
  const active = () => {
    try {
      return activeWindow()
    } catch {
      return 0
    }
  }
  await until(() => [chats[index].id, main].includes(active()), 5000, what)
}

for (const load of ['idle', 'under busy loops']) {
  test(`20 switches to the other chat window and back within 25 ms, ${load}: each phrase in the first one`, async () => {
    const busy = load === 'idle' ? null : startBusyLoops()
    try {
      for (let round = 0; round < 20; round++) {
        const [a, b] = round % 2 === 0 ? [0, 1] : [1, 0]
        await bringToFront(a, `round ${round + 1}: chat ${a + 1} in front`)
        await sleep(150)
        execFileSync('xdotool', ['windowactivate', String(chats[b].id)])
        await sleep(25)
        await bringToFront(a, `round ${round + 1}: chat ${a + 1} back`)
        await sendExpecting(a, round)
      }
    } finally {
      await busy?.stop()
    }
  })
}
