// The docking loop's cost: CPU time of the host and its web engine processes
// over 60 s while the page calls is_window_active, get_window_rect and
// set_current_window_position every 50 ms, beside the same 60 s idle.
//   DISPLAY=:N node --experimental-websocket bench/delivery/docking_loop.mjs [seconds]
import { startHost } from '../../tests/e2e/harness.mjs';
import { activate, groupCpuByProcess, groupCpuSeconds, sleep, startBareDockingLoop, startChat, stopBareDockingLoop } from './common.mjs';

const SECONDS = Number(process.argv[2] || 60);

const chat = await startChat();
const host = await startHost();
try {
  // The page's own docking loop (auto-attach) would run beside the bare one: off.
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 });
  await host.click('[data-testid=auto-attach-button]');
  await host.invoke('attach_to_window', { hwnd: chat.id });
  activate(chat.id); // docked: the chat window is in front
  await sleep(2000); // let start-up work settle

  let before = groupCpuSeconds(host.pid);
  await sleep(SECONDS * 1000);
  const idle = groupCpuSeconds(host.pid) - before;

  await startBareDockingLoop(host, chat.id);
  const perProcessBefore = groupCpuByProcess(host.pid);
  before = groupCpuSeconds(host.pid);
  await sleep(SECONDS * 1000);
  const docked = groupCpuSeconds(host.pid) - before;
  const perProcess = groupCpuByProcess(host.pid);
  const ticks = await stopBareDockingLoop(host);

  const percent = (cpu) => ((100 * cpu) / SECONDS).toFixed(2);
  console.log(`docking loop, ${SECONDS} s, ${ticks} ticks of 50 ms`);
  console.log(`  idle:   ${idle.toFixed(2)} CPU s (${percent(idle)} % of one core)`);
  console.log(`  docked: ${docked.toFixed(2)} CPU s (${percent(docked)} % of one core)`);
  console.log(`  above idle: ${percent(docked - idle)} % of one core (goal: under 2 %)`);
  for (const [p, cpu] of Object.entries(perProcess))
    console.log(`    ${p}: ${(cpu - (perProcessBefore[p] ?? 0)).toFixed(2)} CPU s`);
} finally {
  await host.stop();
  chat.stop();
}
