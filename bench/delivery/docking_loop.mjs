// The docking loop's cost: CPU time of the host and its web engine processes
// while the page calls is_window_active, get_window_rect and
// set_current_window_position every 50 ms, beside the same time idle; and the
// same for the bare QWebChannel echo (bench/ipc) answering the same three
// calls every 50 ms, in the same run. Rounds alternate host and echo; the
// summary is the median of the rounds.
//   DISPLAY=:N node --experimental-websocket bench/delivery/docking_loop.mjs [seconds, default 30] [rounds, default 3]
import path from 'node:path';
import { defaultBinary, startHost } from '../../tests/e2e/harness.mjs';
import { activate, bareDockingLoop, groupCpuByProcess, groupCpuSeconds, median, sleep, startChat, STOP_BARE_DOCKING_LOOP } from './common.mjs';

const SECONDS = Number(process.argv[2] || 30);
const ROUNDS = Number(process.argv[3] || 3);
const hostBinary = defaultBinary();
const echoBinary = path.join(path.dirname(hostBinary), '..', '..', 'bench', 'bench_qwebchannel_echo');

// Idle, then looping, each for SECONDS: CPU seconds of the process group.
async function measure(program, hwnd) {
  await sleep(2000); // let start-up work settle
  let before = groupCpuSeconds(program.pid);
  await sleep(SECONDS * 1000);
  const idle = groupCpuSeconds(program.pid) - before;

  await program.evaluate(bareDockingLoop(hwnd));
  const perProcessBefore = groupCpuByProcess(program.pid);
  before = groupCpuSeconds(program.pid);
  await sleep(SECONDS * 1000);
  const looping = groupCpuSeconds(program.pid) - before;
  const perProcessAfter = groupCpuByProcess(program.pid);
  const { ticks, calls } = await program.evaluate(STOP_BARE_DOCKING_LOOP);
  const perProcess = Object.fromEntries(
    Object.entries(perProcessAfter).map(([p, cpu]) => [p, cpu - (perProcessBefore[p] ?? 0)]),
  );
  return { idle, looping, above: looping - idle, ticks, calls, perProcess };
}

async function measureHost(chat) {
  const host = await startHost({ binary: hostBinary });
  try {
    // The page's own docking loop (auto-attach) would run beside this one: off.
    await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 });
    await host.click('[data-testid=auto-attach-button]');
    await host.invoke('attach_to_window', { hwnd: chat.id });
    activate(chat.id); // docked: the chat window is in front
    return await measure(host, chat.id);
  } finally {
    await host.stop();
  }
}

async function measureEcho() {
  const echo = await startHost({ binary: echoBinary, page: 'data:' });
  try {
    return await measure(echo, 1);
  } finally {
    await echo.stop();
  }
}

const percent = (cpu) => ((100 * cpu) / SECONDS).toFixed(2);
const report = (name, m) => {
  console.log(`  ${name}: ${m.ticks} ticks, ${m.calls} calls; idle ${percent(m.idle)} %, looping ${percent(m.looping)} %, ` +
    `above idle ${percent(m.above)} % of one core`);
  for (const [p, cpu] of Object.entries(m.perProcess)) console.log(`      ${p}: ${cpu.toFixed(2)} CPU s`);
};

console.log(`docking loop: ${SECONDS} s idle and ${SECONDS} s looping per side, ${ROUNDS} rounds`);
console.log(`host: ${hostBinary}`);
console.log(`bare transport: ${echoBinary}`);
const chat = await startChat();
const rounds = [];
try {
  for (let r = 0; r < ROUNDS; r++) {
    const host = await measureHost(chat);
    const echo = await measureEcho();
    rounds.push({ host, echo });
    console.log(`round ${r + 1}: ratio ${(host.above / echo.above).toFixed(2)}`);
    report('host', host);
    report('echo', echo);
  }
} finally {
  chat.stop();
}
const hostAbove = median(rounds.map((r) => r.host.above));
const echoAbove = median(rounds.map((r) => r.echo.above));
console.log('median of the rounds:');
console.log(`  host above idle: ${percent(hostAbove)} % of one core (goal: under 2 %)`);
console.log(`  bare transport above idle: ${percent(echoAbove)} % of one core`);
console.log(`ratio to bare transport: ${(hostAbove / echoAbove).toFixed(2)}`);
