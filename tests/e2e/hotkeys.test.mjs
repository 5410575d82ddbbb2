// Global hotkeys in the real program, pressed at the X server (XTest): a
// phrase hotkey sends its phrase to the attached chat window once however
// long it is held; the show/hide hotkey toggles once; with no chat window
// attached a phrase hotkey shows an error and delivers nothing; a press soon
// after hiding the window shows it again.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { activate, activeWindow, startChat, until, windowsOf } from './support/chat.mjs'
import { PAST_TOGGLE_GUARD_MS, pressGlobalKey } from './support/xinput.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const PHRASE_KEY = 'Ctrl+Alt+1'
const SHOW_HIDE_KEY = 'Ctrl+Alt+H'
// A phrase hotkey pressed within 200 ms of the end of its last send is taken as a repeat.
const PAST_SEND_GUARD_MS = 500
// A 1 x 1 PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
)

const work = mkdtempSync(path.join(tmpdir(), 'velbrook-hotkeys-e2e-'))
const image = path.join(work, 'dot.png')
let service
let host
let main
let chat

const toast = () =>
  host.evaluate(
    `(() => { const t = document.querySelector('[data-testid=toast]'); return t && [t.dataset.kind, t.textContent.trim()] })()`,
  )
const isViewable = async (window) =>
  (await import('node:child_process'))
    .execFileSync('xwininfo', ['-id', String(window)])
    .toString()
    .includes('IsViewable')

before(async () => {
  writeFileSync(image, PNG)
  service = await startFakeService()
  const me = service.signIn({ email: 'hotkeys@example.test' })
  service.library.seed(me.user.id, {
    groups: [{ id: 'g-hot', name: 'Hotkeys', category_id: null, sort_order: 1 }],
    phrases: [
      { id: 'p-hot', group_id: 'g-hot', text: `Hotkey hello\nfile://${image}`, title: 'Hello', hotkey: PHRASE_KEY },
    ],
  })
  host = await startHost({ fakeService: service })
  main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 15000, 'main window shown')
  // A signed-in user with a show/hide hotkey, as the sign-in and the settings page leave them.
  await signInWithTokens(host, me, `localStorage.setItem('globalHotkey', ${JSON.stringify(SHOW_HIDE_KEY)})`)
  await host.waitFor(`document.querySelector('[data-phrase-id=p-hot]') !== null`, { timeoutMs: 20000 })
})

after(async () => {
  await host?.stop()
  await chat?.stop()
  await service?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('with no chat window attached a phrase hotkey shows an error and delivers nothing', async () => {
  await pressGlobalKey(PHRASE_KEY, { holdMs: 100 })
  assert.deepEqual(await until(toast, 5000, 'a toast'), [
    'error',
    'No window attached. Bring a chat window to the front to attach to it.',
  ])
})

const deliveryLines = (from) =>
  chat.out
    .slice(from)
    .replace(/\n$/, '')
    .split('\n')
    .map((l) => l.replace(/ \d+$/, ''))
const sendsLogged = () => host.stdout().split("Successfully sent text 'Hotkey hello'").length - 1

test('a phrase hotkey delivers the message and its attachment once', async () => {
  chat = await startChat(work, 'Hotkey chat')
  // The window manager gives a new window the focus, which attaches it at
  // once; a later activation of the same window would take the focus back
  // from the main window, so the chat window is activated only when it did
  // not come to the front by itself.
  const attached = () => host.stdout().includes(`Successfully attached to window: ${chat.id} `)
  const cameToFront = await until(() => attached() || activeWindow() === chat.id, 5000, 'in front').catch(() => false)
  if (!cameToFront) activate(chat.id)
  await until(attached, 5000, 'attached')
  await until(
    () => activeWindow() === main,
    5000,
    `the main window shown and focused by the attach (chat ${chat.id}, main ${main}, activated by the test: ${!cameToFront})`,
  )
  const from = chat.out.length
  await pressGlobalKey(PHRASE_KEY, { holdMs: 0 })
  await chat.waitFor(/sent Hotkey hello\n[^]*sent \n/, 8000, from)
  // The toast comes with the delivery's answer, after the last key.
  await until(async () => (await toast())?.join(': ') === 'success: Phrase sent', 5000, 'the toast "Phrase sent"')
  assert.deepEqual(deliveryLines(from), [
    'pasted text Hotkey hello',
    'sent Hotkey hello',
    'pasted image image/png',
    'sent ',
  ])
})

test('a phrase hotkey held for a second sends once', async () => {
  await sleep(PAST_SEND_GUARD_MS)
  const before = sendsLogged()
  await pressGlobalKey(PHRASE_KEY, { holdMs: 1000 })
  await sleep(2000)
  assert.equal(sendsLogged(), before + 1)
})

// A held combination must not keep the keyboard: the delivery's Ctrl+V and
// Return reach the chat window while the user still holds it.
test('a phrase hotkey held for a second reaches the chat window', async () => {
  activate(chat.id)
  await until(() => activeWindow() === chat.id, 2000, 'chat window in front')
  const from = chat.out.length
  await pressGlobalKey(PHRASE_KEY, { holdMs: 1000 })
  await chat.waitFor(/sent Hotkey hello\n[^]*sent \n/, 5000, from)
  await sleep(1500)
  assert.deepEqual(deliveryLines(from), [
    'pasted text Hotkey hello',
    'sent Hotkey hello',
    'pasted image image/png',
    'sent ',
  ])
})

test('the show/hide hotkey held for a second toggles the window once', async () => {
  activate(main)
  await until(() => isViewable(main), 2000, 'main window shown')
  await pressGlobalKey(SHOW_HIDE_KEY, { holdMs: 1000 })
  await sleep(800)
  assert.equal(await isViewable(main), false)
  await pressGlobalKey(SHOW_HIDE_KEY, { holdMs: 50 })
  await until(() => isViewable(main), 3000, 'shown by the next press')
})

// A hidden page's timers run about once a second: a guard that waits on one
// would swallow this press.
test('the show/hide hotkey pressed 300 ms after hiding the window shows it again', async () => {
  activate(main)
  await until(() => isViewable(main), 2000, 'main window shown')
  // The previous test's last press showed and focused the window.
  await until(() => activeWindow() === main, 3000, 'main window focused')
  await sleep(PAST_TOGGLE_GUARD_MS)
  await pressGlobalKey(SHOW_HIDE_KEY, { holdMs: 30 })
  await until(async () => !(await isViewable(main)), 3000, 'hidden by the press')
  await sleep(300)
  await pressGlobalKey(SHOW_HIDE_KEY, { holdMs: 30 })
  await until(() => isViewable(main), 3000, 'shown by the press 300 ms after hiding')
})
