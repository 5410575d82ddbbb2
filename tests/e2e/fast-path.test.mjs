// The docking loop's quick commands answer while a delivery is still under
// way: the delivery waits on the runtime (its pauses take 150 ms and more),
// the quick ones are answered on the event-loop thread at once. Observed as
// the order of the replies in the page, and the chat window's output.
// Needs DISPLAY with a window manager, xdotool, and the test chat window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startHost, defaultBinary } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const chatBinary = () =>
  process.env.VELBROOK_TEST_CHAT ||
  path.join(path.dirname(defaultBinary()), '..', '..', 'tests', 'fixtures', 'delivery', 'velbrook_test_chat');

const work = path.join(tmpdir(), `velbrook-fast-path-e2e-${process.pid}`);
let host;
let chat;
let chatId;
let chatOut = '';

before(async () => {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });
  const image = path.join(work, 'Telegram.exe');
  copyFileSync(chatBinary(), image);
  chmodSync(image, 0o755);
  chat = spawn(image, ['Fast path chat'], { stdio: ['ignore', 'pipe', 'inherit'] });
  chat.stdout.on('data', (d) => (chatOut += d));
  for (let i = 0; i < 250 && !/ready \d+/.test(chatOut); i++) await sleep(20);
  chatId = Number(chatOut.match(/ready (\d+)/)[1]);
  host = await startHost();
});

after(async () => {
  await host?.stop();
  chat?.kill();
  rmSync(work, { recursive: true, force: true });
});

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
  })`);
  assert.deepEqual(order, [
    ['get_attach_to_browser', true],
    ['is_window_active', true],
    ['get_window_rect', true],
    ['set_attach_to_browser', true],
    ['send_text_to_window', true],
  ]);
  for (let i = 0; i < 100 && !chatOut.includes('sent fast path message'); i++) await sleep(20);
  assert.match(chatOut, /sent fast path message\n/);
});
