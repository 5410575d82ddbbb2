// The right chat window, always: the page attaches to the chat window the
// user brought to the front as soon as the window manager says so, a closed
// chat window's id taken over by another program gets no key, and the docked
// main window stays in sight beside or above a chat window with no room
// beside it. Real program, test chat windows, double-clicks on the rendered
// phrase list of a signed-in user of the fake service.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import {
  activate,
  clickAt,
  frameOf,
  moveWindow,
  resizeWindow,
  stackingOrder,
  startChat,
  until,
  windowsOf,
} from './support/chat.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const CLOSED = 'The chat window was closed. Bring the chat window to the front and try again.'
const PHRASES = 20
const textOf = (i) => `Phrase number ${i + 1}`
const phrase = (i) => `[data-phrase-id="events-p${i + 1}"] [data-testid=text]`
const work = mkdtempSync(path.join(tmpdir(), 'velbrook-chat-events-e2e-'))
const chats = []
let service
let host
let main // the main window's X id

async function openChat(title, options) {
  const chat = await startChat(work, title, options)
  chats.push(chat)
  return chat
}

async function closeChat(chat) {
  await chat.stop()
  chats.splice(chats.indexOf(chat), 1)
}

const attachTooltip = () => host.evaluate(`document.querySelector('[data-testid=auto-attach-button]').title`)
const attachedTo = async (title) => (await attachTooltip()).endsWith(`Attached to: ${title}`)
const toastText = () =>
  host.evaluate(`document.querySelector('[data-testid=toast-message]')?.textContent?.trim() ?? ''`)

// The lines a chat window printed since `from` that say it received something.
const received = (chat, from) =>
  chat.out
    .slice(from)
    .split('\n')
    .filter((l) => /^(sent|pasted) /.test(l))

before(async () => {
  service = await startFakeService()
  const account = service.signIn({ email: 'events@example.test', display_name: 'Events User' })
  service.library.seed(account.user.id, {
    groups: [{ id: 'events-g1', name: 'Events', sort_order: 1 }],
    phrases: Array.from({ length: PHRASES }, (_, i) => ({
      id: `events-p${i + 1}`,
      group_id: 'events-g1',
      sort_order: i + 1,
      text: textOf(i),
    })),
  })
  host = await startHost({ fakeService: service })
  await signInWithTokens(host, account)
  await host.waitFor(`!!document.querySelector('[data-phrase-id="events-p${PHRASES}"]')`, { timeoutMs: 30000 })
  main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 10000, 'main window shown')
})

after(async () => {
  await host?.stop()
  for (const chat of [...chats]) await chat.stop()
  await service?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('a double-click 300 ms after switching chat windows lands in the window in front, every time', async () => {
  const a = await openChat('Switch chat A')
  const b = await openChat('Switch chat B')
  moveWindow(a.id, 0, 40)
  resizeWindow(a.id, 420, 600)
  moveWindow(b.id, 440, 40)
  resizeWindow(b.id, 420, 600)
  for (let round = 0; round < 20; round++) {
    const [front, other] = round % 2 === 0 ? [a, b] : [b, a]
    const from = { front: front.out.length, other: other.out.length }
    activate(front.id)
    await sleep(300)
    await host.dblclick(phrase(round))
    await front.waitFor(new RegExp(`^sent ${textOf(round)}$`, 'm'), 5000, from.front)
    assert.deepEqual(received(other, from.other), [], `round ${round + 1}: the other window received something`)
  }
  await closeChat(a)
  await closeChat(b)
})

test('a closed chat window whose id another program took gets nothing, and the page says it closed', async (t) => {
  let notes = null
  for (let attempt = 1; attempt <= 8 && !notes; attempt++) {
    const chat = await openChat(`Reused chat ${attempt}`)
    activate(chat.id)
    await until(() => attachedTo(`Reused chat ${attempt}`), 5000, 'chat window attached')
    // The page notes when the attachment goes, on its own clock (the same system clock as ours).
    await host.evaluate(`(() => {
      window.__detachedAt = null;
      const dot = document.querySelector('[data-testid=attachment-dot]');
      new MutationObserver((_, observer) => {
        if (dot.dataset.attached === 'false') { window.__detachedAt = Date.now(); observer.disconnect(); }
      }).observe(dot, { attributes: true });
      return true;
    })()`)
    const closedAt = Date.now()
    const closing = closeChat(chat)
    // Right after the close, a program that is no chat program, as the next client of the X server.
    await closing
    const other = await openChat(`Notes ${attempt}`, { imageName: 'notes' })
    const detachedAt = await until(() => host.evaluate('window.__detachedAt'), 5000, 'attachment cleared')
    // The window manager's event clears it (within 100 ms on an idle machine), well
    // before the page's 2 s look would; the bound leaves room for a busy machine.
    assert.ok(detachedAt - closedAt <= 1000, `the attachment went ${detachedAt - closedAt} ms after the close`)
    t.diagnostic(
      `try ${attempt}: attachment cleared ${detachedAt - closedAt} ms after the close; id ${other.id === chat.id ? '' : 'not '}reused`,
    )
    if (other.id === chat.id) notes = other
    else await closeChat(other) // the id was not reused this time: again
  }
  assert.ok(notes, "no window took the closed chat window's id in 8 tries")
  const from = notes.out.length
  activate(notes.id)
  await host.dblclick(phrase(0))
  await until(async () => (await toastText()) === CLOSED, 5000, 'the closed-window text shown')
  // The host itself refuses the handle: it names another process's window now.
  const direct = await host.invoke('paste_text_to_window', { hwnd: notes.id, text: 'not for the notes' })
  assert.deepEqual([direct.ok, direct.code, direct.value], [false, 'window_gone', CLOSED])
  assert.match(
    host.stdout() + host.stderr(),
    new RegExp(`window ${notes.id} is gone or now belongs to another process`),
  )
  await sleep(1000) // a key sent anyway would have arrived by now
  assert.deepEqual(received(notes, from), [])
  assert.equal(await attachTooltip().then((t) => t.endsWith('No window attached')), true)
  await closeChat(notes)
})

// The main window is on screen and either clear of the chat window or above it.
async function assertInSight(chat, when) {
  const m = frameOf(main)
  const c = frameOf(chat.id)
  const onScreen = m.x >= 0 && m.y >= 0 && m.x + m.width <= 1280 && m.y + m.height <= 900
  assert.ok(onScreen, `${when}: main window off screen: ${JSON.stringify(m)}`)
  const clear = m.x + m.width <= c.x || m.x >= c.x + c.width
  const order = stackingOrder()
  const above = order.indexOf(main) > order.indexOf(chat.id)
  assert.ok(clear || above, `${when}: main ${JSON.stringify(m)} over chat ${JSON.stringify(c)} and below it (${order})`)
}

for (const { name, options, place } of [
  { name: 'maximised chat window', options: { maximized: true }, place: () => {} },
  {
    name: 'chat window at the right edge of the screen',
    options: {},
    place: (chat) => {
      resizeWindow(chat.id, 600, 700)
      moveWindow(chat.id, 1280 - frameOf(chat.id).width, 60)
    },
  },
]) {
  test(`the docked window stays in sight of a ${name}, before and after a send and a click into the chat`, async () => {
    const title = `Sight ${name}`
    const chat = await openChat(title, options)
    place(chat)
    activate(chat.id)
    await until(() => attachedTo(title), 5000, 'chat window attached')
    activate(chat.id)
    await until(
      async () => {
        try {
          await assertInSight(chat, 'docked')
          return true
        } catch {
          return false
        }
      },
      4000,
      'main window in sight',
    )
    const from = chat.out.length
    await host.dblclick(phrase(1))
    await chat.waitFor(new RegExp(`^sent ${textOf(1)}$`, 'm'), 5000, from)
    await sleep(300)
    await assertInSight(chat, 'after a send')
    const c = frameOf(chat.id)
    clickAt(c.x + 40, c.y + Math.floor(c.height / 2))
    await until(() => windowsOf(chat.child.pid, title).length > 0, 2000, 'chat window shown')
    await sleep(300)
    await assertInSight(chat, 'after a click into the chat')
    await closeChat(chat)
  })
}
