// The docking loop's cost: CPU time of the host and its web engine processes
// while the page calls is_window_active, get_window_rect and
// set_current_window_position every 50 ms, beside the same time idle; and the
// same for the bare QWebChannel echo (bench/ipc) answering the same three
// calls every 50 ms, in the same run. Rounds alternate host and echo; the
// summary is the median of the rounds.
//   DISPLAY=:N node --experimental-websocket bench/delivery/docking_loop.mjs [seconds, default 30] [rounds, default 3]
import path from 'node:path';
import { defaultBinary, startHost } from '../../tests/e2e/harness.mjs';
import { switchOffAutoAttach } from '../../tests/e2e/support/host-beside-chat.mjs';
import { activate, groupCpuByProcess, groupCpuSeconds, median, sleep, startChat } from './common.mjs';

const SECONDS = Number(process.argv[2] || 30);
const ROUNDS = Number(process.argv[3] || 3);
const hostBinary = defaultBinary();
const echoBinary = path.join(path.dirname(hostBinary), '..', '..', 'bench', 'bench_qwebchannel_echo');

// The page's loop, three calls a tick as the front end makes them. The echo
// answers null to everything, so it gets a fixed rectangle and still makes
// all three calls.
const startLoop = (hwnd) => `(() => {
  const ipc = window.__velbrook_ipc;
  const pending = new Map();
  let next = 0;
  ipc.onReply((id, ok, payload) => {
    const done = pending.get(id);
    if (done) { pending.delete(id); done(ok ? JSON.parse(payload) : null); }
  });
  const call = (name, args) => new Promise((resolve) => {
    const id = 'dock-' + (++next);
    window.__dockCalls++;
    pending.set(id, resolve);
    ipc.request(id, name, JSON.stringify(args));
  });
  window.__dockTicks = 0;
  window.__dockCalls = 0;
  window.__dockTimer = setInterval(async () => {
    window.__dockTicks++;
    if ((await call('is_window_active', { hwnd: ${hwnd} })) === false) return;
    const r = await call('get_window_rect', { hwnd: ${hwnd} });
    const rect = r && typeof r.right === 'number' ? r : { left: 0, top: 40, right: 700, bottom: 690 };
    await call('set_current_window_position', { x: rect.right, y: rect.top, width: 0, height: rect.bottom - rect.top });
  }, 50);
})()`;

// Idle, then looping, each for SECONDS: CPU seconds of the process group.
async function measure(program, hwnd) {
  await sleep(2000); // let start-up work settle
  let before = groupCpuSeconds(program.pid);
  await sleep(SECONDS * 1000);
  const idle = groupCpuSeconds(program.pid) - before;

  await program.evaluate(startLoop(hwnd));
  const perProcessBefore = groupCpuByProcess(program.pid);
  before = groupCpuSeconds(program.pid);
  await sleep(SECONDS * 1000);
  const looping = groupCpuSeconds(program.pid) - before;
  const perProcessAfter = groupCpuByProcess(program.pid);
  const { ticks, calls } = await program.evaluate('(clearInterval(window.__dockTimer), { ticks: window.__dockTicks, calls: window.__dockCalls })');
  const perProcess = Object.fromEntries(
    Object.entries(perProcessAfter).map(([p, cpu]) => [p, cpu - (perProcessBefore[p] ?? 0)]),
  );
  return { idle, looping, above: looping - idle, ticks, calls, perProcess };
}

async function measureHost(chat) {
  const host = await startHost({ binary: hostBinary });
  try {
    // The page's own attachment loop would add its calls to both phases.
    await switchOffAutoAttach(host);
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
  if (m.calls < 3 * (m.ticks - 1)) console.log('      (fewer than three calls a tick: the chat window was not always in front)');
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
