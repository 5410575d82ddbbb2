// The docking loop's quick commands answer while a delivery is still under
// way: the delivery waits on the runtime (its pauses take 150 ms and more),
// the quick ones are answered on the event-loop thread at once. Observed as
// the order of the replies in the page, and the chat window's output.
// Needs DISPLAY with a window manager, xdotool, and the test chat window.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { startHostBesideChat } from './support/host-beside-chat.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
let host
let chat
let chatId
let stop

before(async () => {
  ;({ host, chat, stop } = await startHostBesideChat('Fast path chat'))
  chatId = chat.id
})

after(() => stop?.())

test('quick commands sent after a delivery answer before it', async () => {
  const order = await host.evaluate(`new Promise((resolve) => {
    const ipc = window.__velbrook_ipc;
    const order = [];
    ipc.onReply((id, ok, payload) => {
      if (typeof id !== 'string' || !id.startsWith('fast-')) return;
      order.push([id.slice(5), ok]);
      if (order.length === 5) resolve(order);
    });
    const send = (name, args) => ipc.request('fast-' + name, name, JSON.stringify(args));
    send('send_text_to_window', { hwnd: ${chatId}, text: 'fast path message' });
    send('get_attach_to_browser', {});
    send('is_window_active', { hwnd: ${chatId} });
    send('get_window_rect', { hwnd: ${chatId} });
    send('set_attach_to_browser', { include_browsers: false });
  })`)
  assert.deepEqual(order, [
    ['get_attach_to_browser', true],
    ['is_window_active', true],
    ['get_window_rect', true],
    ['set_attach_to_browser', true],
    ['send_text_to_window', true],
  ])
  for (let i = 0; i < 100 && !chat.out.includes('sent fast path message'); i++) await sleep(20)
  assert.match(chat.out, /sent fast path message\n/)
})
