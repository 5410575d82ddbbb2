// A true "Sent" at the edges of a delivery, and a dock that leaves the chat
// usable: a chat program that stalls right after Ctrl+V gets no Return and
// the page says the text was not taken; a phrase cut part way by its chat
// window closing says how many items went; a chat window with room on
// neither side keeps its title-bar buttons uncovered. Real program, GTK chat
// windows under a chat program's image name, double-clicks on the rendered
// phrase list of a signed-in user of the fake service.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { activate, frameOf, until, windowsOf } from './support/chat.mjs'
import { startGtkChat } from './support/gtk-chat.mjs'
import { exists, rowOf, textOf } from './support/page-expressions.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const work = mkdtempSync(path.join(tmpdir(), 'velbrook-chat-edges-e2e-'))
const files = path.join(work, 'files')
const STALLED = 'Held back by a stalled chat'
const NEXT = 'The phrase after the stall'
const CUT = 'First of three items'
const PHRASES = {
  stalled: STALLED,
  next: NEXT,
  cut: `${CUT}\nfile://${path.join(files, 'a.pdf')}\nfile://${path.join(files, 'b.pdf')}`,
  plain: 'Docked beside a chat in the middle',
}
const chats = []
let service
let host
let main

async function openChat(title, args) {
  const chat = await startGtkChat(work, title, { args })
  chats.push(chat)
  return chat
}

const toastText = () => host.evaluate(textOf('[data-testid=toast-message]'))
const attachedTo = async (title) =>
  (await host.evaluate(`document.querySelector('[data-testid=auto-attach-button]').title`)).endsWith(
    `Attached to: ${title}`,
  )

async function attach(chat, title) {
  activate(chat.id)
  await until(() => attachedTo(title), 8000, `${title} attached`)
}

before(async () => {
  mkdirSync(files, { recursive: true })
  for (const name of ['a.pdf', 'b.pdf']) writeFileSync(path.join(files, name), '%PDF-1.4\n')
  service = await startFakeService()
  const account = service.signIn({ email: 'edges@example.test', display_name: 'Edges User' })
  service.library.seed(account.user.id, {
    groups: [{ id: 'edges-g1', name: 'Edges', sort_order: 1 }],
    phrases: Object.entries(PHRASES).map(([id, text], i) => ({ id, group_id: 'edges-g1', sort_order: i + 1, text })),
  })
  host = await startHost({ fakeService: service })
  await signInWithTokens(host, account)
  await host.waitFor(exists(rowOf('plain')), { timeoutMs: 30000 })
  main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 10000, 'main window shown')
})

after(async () => {
  await host?.stop()
  for (const chat of chats) {
    chat.child.kill('SIGCONT')
    await chat.stop()
  }
  await service?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('a chat stopped for 1.5 s right after Ctrl+V gets no Return; the page says so and shows no "Sent"', async () => {
  const chat = await openChat('Stalled chat', ['--stop-at-paste'])
  await attach(chat, 'Stalled chat')
  await host.dblclick(`${rowOf('stalled')} [data-testid=text]`)
  // The chat program stops itself as it handles Ctrl+V, before it asks for the text.
  await chat.waitFor(/^stopping$/m, 10000)
  const stoppedAt = Date.now()
  await until(
    async () =>
      (await toastText()) === 'The chat window did not take the text. Press Enter in the chat window to send it.',
    10000,
    'the not-taken text shown',
  )
  assert.ok(Date.now() - stoppedAt < 1500, 'the page told the user while the chat was still stopped')
  await sleep(1500 - (Date.now() - stoppedAt))
  chat.child.kill('SIGCONT')
  // Once it runs again it takes the paste: the text waits in its entry line, unsent.
  await chat.waitFor(new RegExp(`^changed ${STALLED}$`, 'm'), 10000)
  await sleep(500) // a Return queued behind the paste would have been handled by now
  assert.deepEqual(chat.lines('sent '), [])
  assert.equal(await host.evaluate(exists(`${rowOf('stalled')} [data-testid=sent-mark]`)), false)
  // The user sends it with Enter, as told; the next phrase goes on its own.
  activate(chat.id)
  execFileSync('xdotool', ['key', 'Return'])
  await chat.waitFor(new RegExp(`^sent ${STALLED}$`, 'm'), 5000)
  await attach(chat, 'Stalled chat')
  await host.dblclick(`${rowOf('next')} [data-testid=text]`)
  await chat.waitFor(new RegExp(`^sent ${NEXT}$`, 'm'), 10000)
  assert.deepEqual(chat.lines('sent '), [STALLED, NEXT])
  await chat.stop()
})

test('a three-item phrase whose chat window closes after the first item says how many went', async () => {
  const chat = await openChat('Closing chat', ['--close-after-send'])
  await attach(chat, 'Closing chat')
  await host.dblclick(`${rowOf('cut')} [data-testid=text]`)
  await until(
    async () => (await toastText()) === '1 of 3 items were sent; the chat window was closed before the rest.',
    10000,
    'the partly-sent text shown',
  )
  assert.deepEqual(chat.lines('sent '), [CUT])
  assert.equal(await host.evaluate(exists(`${rowOf('cut')} [data-testid=partly-sent-mark]`)), true)
  assert.equal(await host.evaluate(exists(`${rowOf('cut')} [data-testid=sent-mark]`)), false)
  await chat.stop()
})

// The decorations openbox drew around a window: {left, right, top, bottom}.
function frameExtents(id) {
  const out = execFileSync('xprop', ['-id', String(id), '_NET_FRAME_EXTENTS']).toString()
  const [left, right, top, bottom] = out
    .match(/=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/)
    .slice(1)
    .map(Number)
  return { left, right, top, bottom }
}

test('a chat window in the middle of the screen keeps its title-bar buttons uncovered', async () => {
  const chat = await openChat('Middle chat', ['--at', '342', '--width', '600'])
  const extents = frameExtents(chat.id)
  // Its outer frame from x 342 to 942, decorations included.
  execFileSync('xdotool', ['windowsize', '--sync', chat.id, 600 - extents.left - extents.right, 640].map(String))
  execFileSync('xdotool', ['windowmove', '--sync', chat.id, 342, 60].map(String))
  await until(() => frameOf(chat.id).x === 342 && frameOf(chat.id).width === 600, 5000, 'chat at 342-942')
  await attach(chat, 'Middle chat')
  activate(chat.id)
  const c = frameOf(chat.id)
  // The title bar's buttons sit at its right end (openbox's layout); its
  // right half holds them.
  const buttons = { left: c.x + c.width / 2, right: c.x + c.width, top: c.y, bottom: c.y + extents.top }
  const m = await until(
    () => {
      const f = frameOf(main)
      return f.y === c.y && f.height === c.height ? f : null
    },
    5000,
    'main window docked',
  )
  const overlaps =
    m.x < buttons.right && m.x + m.width > buttons.left && m.y < buttons.bottom && m.y + m.height > buttons.top
  assert.ok(!overlaps, `main ${JSON.stringify(m)} covers the title-bar buttons of ${JSON.stringify(c)}`)
  // It covers no more of the chat than its width needs beyond the room the screen has.
  const covered = Math.max(0, Math.min(m.x + m.width, c.x + c.width) - Math.max(m.x, c.x))
  assert.ok(covered <= m.width - Math.max(c.x, 1280 - (c.x + c.width)), `covers ${covered} px of the chat`)
  const from = chat.out.length
  await host.dblclick(`${rowOf('plain')} [data-testid=text]`)
  await chat.waitFor(new RegExp(`^sent ${PHRASES.plain}$`, 'm'), 10000, from)
  await chat.stop()
})
