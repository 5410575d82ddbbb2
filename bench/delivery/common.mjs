// Shared pieces of the delivery benchmarks: the test chat window and CPU
// time of a process group from /proc.
import { spawn, execFileSync } from 'node:child_process'
import { copyFileSync, chmodSync, mkdtempSync, readdirSync, readFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { defaultBinary } from '../../tests/e2e/harness.mjs'

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

export async function startChat() {
  const binary =
    process.env.VELBROOK_TEST_CHAT ||
    path.join(path.dirname(defaultBinary()), '..', '..', 'tests', 'fixtures', 'delivery', 'velbrook_test_chat')
  const dir = mkdtempSync(path.join(tmpdir(), 'velbrook-bench-chat-'))
  const image = path.join(dir, 'Telegram.exe')
  copyFileSync(binary, image)
  chmodSync(image, 0o755)
  const child = spawn(image, ['Bench chat'], { stdio: ['ignore', 'pipe', 'inherit'] })
  let out = ''
  child.stdout.on('data', (d) => (out += d))
  for (let i = 0; i < 250 && !/ready \d+/.test(out); i++) await sleep(20)
  const id = Number(out.match(/ready (\d+)/)[1])
  return { id, output: () => out, stop: () => child.kill() }
}

export const activate = (id) => execFileSync('xdotool', ['windowactivate', '--sync', String(id)])

// User + system CPU seconds of every process in the process group `pgid`
// (the host and its web engine processes).
export function groupCpuSeconds(pgid) {
  return Object.values(groupCpuByProcess(pgid)).reduce((a, b) => a + b, 0)
}

// The same per process: { "pid name": seconds }.
export function groupCpuByProcess(pgid) {
  const out = {}
  const ticks = Number(execFileSync('getconf', ['CLK_TCK']).toString())
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue
    let stat
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8')
    } catch {
      continue
    }
    // Fields after the command name (which may hold blanks) start at ") ".
    const fields = stat.slice(stat.lastIndexOf(') ') + 2).split(' ')
    const group = Number(fields[2])
    if (group !== pgid) continue
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))
    out[`${entry} ${name}`] = (Number(fields[11]) + Number(fields[12])) / ticks
  }
  return out
}

export const median = (values) => {
  const s = [...values].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}

// The page's loop, three calls a tick as the front end makes them. The echo
// answers null to everything, so it gets a fixed rectangle and still makes
// all three calls.
export const bareDockingLoop = (hwnd) => `(() => {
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
})()`

// Ends the loop; answers { ticks, calls }.
export const STOP_BARE_DOCKING_LOOP =
  '(clearInterval(window.__dockTimer), { ticks: window.__dockTicks, calls: window.__dockCalls })'
