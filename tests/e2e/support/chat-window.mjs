// The test chat window (tests/fixtures/delivery) running under the image name
// Telegram.exe, so that the host recognises it as a messaging program.
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { defaultBinary, startHost } from '../harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const chatBinary = () =>
  process.env.VELBROOK_TEST_CHAT ||
  path.join(path.dirname(defaultBinary()), '..', '..', 'tests', 'fixtures', 'delivery', 'velbrook_test_chat');

// Resolves once the window is shown: { id, output(), stop() }.
export async function startChatWindow(title) {
  const dir = mkdtempSync(path.join(tmpdir(), 'velbrook-chat-'));
  const image = path.join(dir, 'Telegram.exe');
  copyFileSync(chatBinary(), image);
  chmodSync(image, 0o755);
  const child = spawn(image, [title], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  for (let i = 0; i < 250 && !/ready \d+/.test(out); i++) await sleep(20);
  const ready = out.match(/ready (\d+)/);
  if (!ready) {
    child.kill();
    throw new Error(`the test chat window did not start (${chatBinary()})`);
  }
  return {
    id: Number(ready[1]),
    output: () => out,
    stop: () => {
      child.kill();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// The main page's own auto-attach raises the main window over a chat window
// that comes to the front, which would come between a test's steps: switch
// it off, as a user can, and wait for the reloaded page.
export async function switchOffAutoAttach(host) {
  await host.evaluate(`localStorage.setItem('autoAttachEnabled', 'false'); location.reload(); true`).catch(() => {});
  for (let i = 0; i < 100; i++) {
    await sleep(100);
    const ready = await host
      .evaluate(`(async () => { if (!window.__velbrook_ipc) return false; await window.__velbrook_ipc.ready; return document.readyState === 'complete'; })()`)
      .catch(() => false);
    if (ready) return;
  }
  throw new Error('the main page did not come back after the reload');
}

// A chat window and a host beside it with auto-attach off: { host, chat, stop() }.
export async function startHostBesideChat(title) {
  const chat = await startChatWindow(title);
  let host;
  try {
    host = await startHost();
    await switchOffAutoAttach(host);
  } catch (e) {
    await host?.stop();
    chat.stop();
    throw e;
  }
  return {
    host,
    chat,
    stop: async () => {
      await host.stop();
      chat.stop();
    },
  };
}
