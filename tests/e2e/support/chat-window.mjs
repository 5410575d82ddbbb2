// The test chat window (tests/fixtures/delivery) for end-to-end tests: a
// copy run under the image name Telegram.exe, so that the host recognises it
// as a chat program. It prints "ready <window id>" once shown, then one line
// for each paste and each Return it receives.
import { spawn } from 'node:child_process';
import { chmodSync, copyFileSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { defaultBinary } from '../harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const chatBinary = () =>
  process.env.VELBROOK_TEST_CHAT ||
  path.join(path.dirname(defaultBinary()), '..', '..', 'tests', 'fixtures', 'delivery', 'velbrook_test_chat');

// A running copy with the window title `title`, its image in a folder of its own under `work`.
export async function startChat(work, title) {
  const dir = path.join(work, `chat-${title.replace(/\W/g, '')}`);
  mkdirSync(dir, { recursive: true });
  const image = path.join(dir, 'Telegram.exe');
  copyFileSync(chatBinary(), image);
  chmodSync(image, 0o755);
  const child = spawn(image, [title], { stdio: ['ignore', 'pipe', 'pipe'] });
  const c = { child, out: '', exited: false };
  child.stdout.on('data', (d) => (c.out += d));
  child.on('exit', () => (c.exited = true));
  c.waitFor = async (pattern, ms = 5000, from = 0) => {
    const deadline = Date.now() + ms;
    while (Date.now() < deadline) {
      const m = c.out.slice(from).match(pattern);
      if (m) return m;
      await sleep(20);
    }
    throw new Error(`chat window printed no ${pattern} within ${ms} ms; it printed:\n${c.out.slice(from)}`);
  };
  c.id = Number((await c.waitFor(/ready (\d+)/))[1]);
  c.stop = async () => {
    child.kill();
    while (!c.exited) await sleep(20);
  };
  return c;
}
