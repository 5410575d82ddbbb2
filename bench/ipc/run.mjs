// IPC round trip: sequential calls of one trivial command from the page
// through the host's bridge, beside the bare QWebChannel echo, in one run.
// Each call is timed in the page, from request() to its reply.
//
//   node --experimental-websocket bench/ipc/run.mjs [--build DIR] [--calls N] [--command NAME] [--rounds R]
//
// --build: the CMake build folder holding src/main/velbrook and
// bench/bench_qwebchannel_echo (default build/release, else build/debug).
// Needs DISPLAY (Xvfb + openbox), as the end-to-end tests do.
import { existsSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { startHost } from '../../tests/e2e/harness.mjs'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..')
const { values: opts } = parseArgs({
  options: {
    build: { type: 'string' },
    calls: { type: 'string', default: '5000' },
    command: { type: 'string', default: 'get_attach_to_browser' },
    rounds: { type: 'string', default: '3' },
  },
})
const build =
  opts.build ?? [path.join(repo, 'build/release'), path.join(repo, 'build/debug')].find((d) => existsSync(d))
const calls = Number(opts.calls)
const rounds = Number(opts.rounds)

// The page clock is coarse (0.1 ms without cross-origin isolation), so besides
// each call's time the loop also times groups of GROUP calls: their per-call
// average has a resolution of 0.1 / GROUP ms.
const GROUP = 10

// Runs `count` sequential calls in the page; returns each call's time in ms.
const loop = (name, argsJson, count) => `(async () => {
  const ipc = window.__velbrook_ipc;
  await ipc.ready;
  let pending = null;
  ipc.onReply((id, ok, payload) => {
    if (pending && id === pending.id) { const p = pending; pending = null; p.resolve([ok, payload]); }
  });
  const call = (id) => new Promise((resolve) => { pending = { id, resolve }; ipc.request(id, ${JSON.stringify(name)}, ${JSON.stringify(argsJson)}); });
  // Warm up the path before measuring.
  for (let i = 0; i < 200; i++) await call('w' + i);
  const first = await call('check');
  const times = new Float64Array(${count});
  const groups = [];
  const start = performance.now();
  let groupStart = start;
  for (let i = 0; i < ${count}; i++) {
    const t0 = performance.now();
    await call('c' + i);
    const t1 = performance.now();
    times[i] = t1 - t0;
    if ((i + 1) % ${GROUP} === 0) { groups.push((t1 - groupStart) / ${GROUP}); groupStart = t1; }
  }
  const total = performance.now() - start;
  return { first, total, times: Array.from(times), groups };
})()`

// The page clock's resolution: the smallest step of performance.now().
const resolution = `(() => {
  let min = Infinity, last = performance.now();
  for (let i = 0; i < 200000; i++) { const t = performance.now(); if (t > last) { min = Math.min(min, t - last); last = t; } }
  return min;
})()`

function percentile(values, q) {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
}

function stats({ total, times, groups }) {
  return {
    p50: percentile(times, 0.5),
    p99: percentile(times, 0.99),
    mean: total / times.length,
    g50: percentile(groups, 0.5),
    g99: percentile(groups, 0.99),
  }
}

async function measure(binary, page, name, argsJson) {
  const host = await startHost({ binary, page })
  try {
    const clock = await host.evaluate(resolution)
    const run = await host.evaluate(loop(name, argsJson, calls), { timeoutMs: 600000 })
    return { clock, run }
  } finally {
    await host.stop()
  }
}

const hostBinary = process.env.VELBROOK_BINARY || path.join(build, 'src/main/velbrook')
const echoBinary = path.join(build, 'bench/bench_qwebchannel_echo')
const fmt = (ms) => `${ms.toFixed(3)} ms`
const line = (s) =>
  `per call p50 ${fmt(s.p50)} p99 ${fmt(s.p99)} | per call in groups of ${GROUP}: p50 ${fmt(s.g50)} ` +
  `p99 ${fmt(s.g99)} | mean ${fmt(s.mean)}`

console.log(`build: ${build}`)
console.log(`calls: ${calls} sequential, ${rounds} rounds; host command: ${opts.command}`)
const results = { host: [], echo: [] }
for (let r = 0; r < rounds; r++) {
  // Alternate, so that a noisy moment does not favour one side.
  const h = await measure(hostBinary, 'velbrook://localhost/index.html', opts.command, '{}')
  if (r === 0) {
    console.log(`host reply to ${opts.command}: ${JSON.stringify(h.run.first)}`)
    console.log(`page clock resolution: ${fmt(h.clock)}`)
  }
  const e = await measure(echoBinary, 'data:', 'echo', '{}')
  results.host.push(stats(h.run))
  results.echo.push(stats(e.run))
  const hs = results.host.at(-1)
  const es = results.echo.at(-1)
  console.log(`round ${r + 1}: host ${line(hs)}`)
  console.log(`         echo ${line(es)}`)
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]
const summary = (list) => Object.fromEntries(Object.keys(list[0]).map((k) => [k, median(list.map((s) => s[k]))]))
const host = summary(results.host)
const echo = summary(results.echo)
const ratio = (k) => (host[k] / echo[k]).toFixed(2)
console.log('median of the rounds:')
console.log(`  host bridge: ${line(host)}`)
console.log(`  bare echo  : ${line(echo)}`)
console.log(
  `  ratio host/echo: per call p50 ${ratio('p50')} p99 ${ratio('p99')} | groups p50 ${ratio('g50')} ` +
    `p99 ${ratio('g99')} | mean ${ratio('mean')}   (goal: ratio <= 1.3, p50 <= 0.3 ms)`,
)
