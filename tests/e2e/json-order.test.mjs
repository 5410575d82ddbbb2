// The JSON text that pages receive keeps the keys in the shared types' order:
// WindowInfo as title, process_name, hwnd; WindowRect as left, top, right,
// bottom; the "auth-success" payload as access_token, refresh_token, provider.
// Compared as text, as the bridge delivered it. Needs DISPLAY with a window
// manager, xdotool, and the test chat window built beside the host.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { startHostBesideChat } from './support/host-beside-chat.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const title = 'Order "chat" ✓'
let host
let chat
let chatId
let stop

before(async () => {
  ;({ host, chat, stop } = await startHostBesideChat(title))
  chatId = chat.id
})

after(() => stop?.())

const windowInfoText = (w) =>
  `{"title":${JSON.stringify(w.title)},"process_name":${JSON.stringify(w.process_name)},"hwnd":${w.hwnd}}`

test('get_active_im_window answers a WindowInfo with its keys in order', async () => {
  execFileSync('xdotool', ['windowactivate', '--sync', String(chatId)])
  const reply = await host.invoke('get_active_im_window')
  assert.equal(reply.ok, true, reply.payload)
  assert.equal(reply.payload, windowInfoText({ title, process_name: 'Telegram.exe', hwnd: chatId }))
})

test('get_social_apps answers each WindowInfo with its keys in order', async () => {
  const reply = await host.invoke('get_social_apps')
  assert.equal(reply.ok, true, reply.payload)
  assert.ok(
    reply.value.some((w) => w.hwnd === chatId),
    reply.payload,
  )
  assert.equal(reply.payload, `[${reply.value.map(windowInfoText).join(',')}]`)
})

test('get_window_rect answers a WindowRect with its keys in order', async () => {
  const reply = await host.invoke('get_window_rect', { hwnd: chatId })
  assert.equal(reply.ok, true, reply.payload)
  const { left, top, right, bottom } = reply.value
  assert.ok(right > left && bottom > top, reply.payload)
  assert.equal(reply.payload, `{"left":${left},"top":${top},"right":${right},"bottom":${bottom}}`)
})

test('the "auth-success" event carries its keys in order', async (t) => {
  // Another program (another host) may hold the sign-in server's port.
  for (
    let i = 0;
    i < 50 && !/Auth callback server listening|Failed to start auth server/.test(host.stdout() + host.stderr());
    i++
  )
    await sleep(100)
  if (!/Auth callback server listening on http:\/\/127\.0\.0\.1:1430/.test(host.stdout()))
    return t.skip('port 1430 is held by another program')

  // The listener is in place before the callback is asked for, so the event cannot come first.
  await host.evaluate(`void (window.__authSuccessText = new Promise((resolve) => {
    window.__velbrook_ipc.onEvent((name, payload) => { if (name === 'auth-success') resolve(payload); });
  }))`)
  const res = await fetch('http://127.0.0.1:1430/auth/callback?token=tok%201&refresh=ref-2&provider=google')
  assert.equal(res.status, 200)
  assert.equal(
    await host.evaluate('window.__authSuccessText'),
    '{"access_token":"tok 1","refresh_token":"ref-2","provider":"google"}',
  )
})
