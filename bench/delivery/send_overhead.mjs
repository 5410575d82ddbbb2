// Delivery overhead: wall time of send_text_to_window (message only) from the
// page's call to its reply, minus the pauses the delivery prescribes (50 ms
// after the activation request, 100 ms before Return), median of 20 runs.
// Before each call the host's main window is brought to the front, as when a
// user double-clicks a phrase, so every call has to switch windows.
//   DISPLAY=:N node --experimental-websocket bench/delivery/send_overhead.mjs
import { startHost } from '../../tests/e2e/harness.mjs';
import { activate, median, sleep, startChat } from './common.mjs';
import { execFileSync } from 'node:child_process';

const RUNS = 20;
const PRESCRIBED_MS = 150;

const chat = await startChat();
const host = await startHost();
try {
  await host.invoke('attach_to_window', { hwnd: chat.id });
  await sleep(300);
  const main = Number(execFileSync('xdotool', ['getactivewindow']).toString());
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    activate(main);
    await sleep(100);
    const ms = await host.evaluate(`new Promise((resolve, reject) => {
      const ipc = window.__velbrook_ipc;
      const id = 'bench-${i}';
      let start;
      ipc.onReply((rid, ok, payload) => {
        if (rid !== id) return;
        const elapsed = performance.now() - start;
        ok ? resolve(elapsed) : reject(new Error(payload));
      });
      start = performance.now();
      ipc.request(id, 'send_text_to_window', JSON.stringify({ hwnd: ${chat.id}, text: 'benchmark message ${i}' }));
    })`);
    times.push(ms);
  }
  const sent = (chat.output().match(/^sent benchmark message/gm) || []).length;
  const m = median(times);
  console.log(`send_text_to_window, message only, ${RUNS} runs (${sent} received by the chat window)`);
  console.log(`  wall time: median ${m.toFixed(1)} ms, min ${Math.min(...times).toFixed(1)} ms, max ${Math.max(...times).toFixed(1)} ms`);
  console.log(`  prescribed pauses: ${PRESCRIBED_MS} ms`);
  console.log(`  overhead: median ${(m - PRESCRIBED_MS).toFixed(1)} ms (goal: at most 10 ms)`);
} finally {
  await host.stop();
  chat.stop();
}
