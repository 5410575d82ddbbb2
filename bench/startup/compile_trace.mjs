// What the main page's renderer does with its scripts before the load event:
// the bytes of the scripts it received before it, and a DevTools trace of the
// renderer's main thread (script parse and compile, module evaluation, the
// functions compiled on their first call) up to the load event.
//
//   node --experimental-websocket bench/startup/compile_trace.mjs [--build DIR] [--loads N] [--events] [--profile]
//
// The engine keeps compiled scripts per renderer, so a reload would compile
// nothing: the host runs with V8's compilation cache switched off, and each
// traced load is a reload of the main page in that renderer (N loads, median
// per figure). --events prints every traced event name's total as well;
// --profile samples one more reload with the CPU profiler and prints the
// time spent in each script file and the busiest functions up to the load.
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
    loads: { type: 'string', default: '5' },
    events: { type: 'boolean', default: false },
    profile: { type: 'boolean', default: false },
  },
})
const build =
  opts.build ?? [path.join(repo, 'build/release'), path.join(repo, 'build/debug')].find((d) => existsSync(d))
const binary = process.env.VELBROOK_BINARY || path.join(build, 'src/main/velbrook')

const CATEGORIES = [
  'devtools.timeline',
  'v8',
  'v8.execute',
  'disabled-by-default-v8.compile',
  'blink.user_timing',
  'loading',
].join(',')

// V8's own events on the renderer's main thread. They nest (a module's
// evaluation holds the functions compiled on their first call, a compile its
// parse), so each is printed alone, never summed.
const V8_EVENTS = [
  ['v8.compileModule', 'modules compiled (top level)'],
  ['V8.ParseProgram', 'top-level parse'],
  ['V8.ParseFunction', 'functions parsed on first call'],
  ['V8.CompileCode', 'bytecode compile, all'],
  ['V8.BytecodeBudgetInterrupt', 'tier-up interrupts'],
  ['v8.evaluateModule', 'module evaluation (incl. mount)'],
  ['UpdateLayoutTree', 'style recalculation'],
]

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}

// The scripts the renderer received before the load event, bytes by file
// (the resource timing of this engine leaves the custom scheme's out).
function scriptBytes(events, load) {
  const urls = new Map()
  const bytes = new Map()
  for (const e of events) {
    const data = e.args?.data
    if (!data?.requestId || (load && e.ts > load.ts)) continue
    if (e.name === 'ResourceSendRequest') urls.set(data.requestId, data.url)
    if (e.name === 'ResourceReceivedData')
      bytes.set(data.requestId, (bytes.get(data.requestId) ?? 0) + (data.encodedDataLength ?? 0))
  }
  return [...urls]
    .filter(([, url]) => url.endsWith('.js'))
    .map(([id, url]) => ({ name: url.replace(/^.*\//, ''), bytes: bytes.get(id) ?? 0 }))
}

async function tracedLoad(host) {
  const events = []
  const offData = host.on('Tracing.dataCollected', ({ value }) => events.push(...value))
  const complete = new Promise((resolve) => {
    const off = host.on('Tracing.tracingComplete', () => (off(), resolve()))
  })
  await host.send('Tracing.start', { categories: CATEGORIES, transferMode: 'ReportEvents' })
  const loaded = new Promise((resolve) => {
    const off = host.on('Page.loadEventFired', () => (off(), resolve()))
  })
  await host.send('Page.reload', { ignoreCache: true })
  await loaded
  await host.send('Tracing.end')
  await complete
  offData()
  return events
}

// Main-thread durations (ms) by event name up to the renderer's load event.
function rendererWork(events) {
  const load = events.find((e) => e.name === 'MarkLoad' || e.name === 'loadEventEnd')
  const start = events.find((e) => e.name === 'ResourceSendRequest')
  const mainThread = events.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
  const byName = new Map()
  for (const e of events) {
    if (e.ph !== 'X' || typeof e.dur !== 'number') continue
    if (mainThread && (e.pid !== mainThread.pid || e.tid !== mainThread.tid)) continue
    if (load && e.ts > load.ts) continue
    byName.set(e.name, (byName.get(e.name) ?? 0) + e.dur / 1000)
  }
  return { byName, scripts: scriptBytes(events, load), toLoadMs: load && start ? (load.ts - start.ts) / 1000 : null }
}

// One reload under the sampling profiler: self time by script file and by
// function, up to the load event.
async function profiledLoad(host) {
  await host.send('Profiler.enable')
  await host.send('Profiler.setSamplingInterval', { interval: 100 })
  await host.send('Profiler.start')
  const loaded = new Promise((resolve) => {
    const off = host.on('Page.loadEventFired', () => (off(), resolve()))
  })
  await host.send('Page.reload', { ignoreCache: true })
  await loaded
  const { profile } = await host.send('Profiler.stop')
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]))
  const selfMs = new Map(profile.nodes.map((n) => [n.id, 0]))
  profile.samples.forEach((id, i) => selfMs.set(id, selfMs.get(id) + (profile.timeDeltas[i + 1] ?? 0) / 1000))
  const byFile = new Map()
  const byFunction = new Map()
  for (const [id, ms] of selfMs) {
    const { url, functionName, lineNumber } = nodes.get(id).callFrame
    const file = url ? url.replace(/^.*\//, '') : `(${functionName || 'engine'})`
    byFile.set(file, (byFile.get(file) ?? 0) + ms)
    const fn = `${functionName || '(anonymous)'} ${file}:${lineNumber + 1}`
    byFunction.set(fn, (byFunction.get(fn) ?? 0) + ms)
  }
  const top = (map, n) => [...map].sort((a, b) => b[1] - a[1]).slice(0, n)
  console.log('one profiled reload, self time by file:')
  for (const [file, ms] of top(byFile, 15)) console.log(`  ${ms.toFixed(1).padStart(8)} ms ${file}`)
  console.log('busiest functions:')
  for (const [fn, ms] of top(byFunction, 25)) console.log(`  ${ms.toFixed(1).padStart(8)} ms ${fn}`)
}

const host = await startHost({
  binary,
  env: { QTWEBENGINE_CHROMIUM_FLAGS: '--js-flags=--no-compilation-cache' },
})
try {
  await host.send('Page.enable')
  console.log(`build: ${build}; ${opts.loads} traced reloads`)
  const runs = []
  for (let i = 0; i < Number(opts.loads); i++) runs.push(rendererWork(await tracedLoad(host)))
  const scripts = runs.at(-1).scripts.sort((a, b) => b.bytes - a.bytes)
  console.log(`start-up scripts: ${scripts.reduce((sum, s) => sum + s.bytes, 0)} bytes in ${scripts.length} files`)
  for (const s of scripts) console.log(`  ${String(s.bytes).padStart(8)} ${s.name}`)
  console.log('median per traced load, renderer main thread up to the load event (events nest: not to be summed):')
  for (const [name, label] of V8_EVENTS)
    console.log(`  ${label.padEnd(32)}: ${median(runs.map((r) => r.byName.get(name) ?? 0)).toFixed(1)} ms (${name})`)
  const toLoad = runs.map((r) => r.toLoadMs).filter((ms) => ms !== null)
  if (toLoad.length) console.log(`  ${'first request to load'.padEnd(32)}: ${median(toLoad).toFixed(1)} ms`)
  if (opts.events) {
    const names = new Set(runs.flatMap((r) => [...r.byName.keys()]))
    const rows = [...names].map((n) => [n, median(runs.map((r) => r.byName.get(n) ?? 0))]).sort((a, b) => b[1] - a[1])
    for (const [n, ms] of rows.slice(0, 40)) console.log(`    ${ms.toFixed(1).padStart(8)} ms ${n}`)
  }
  if (opts.profile) await profiledLoad(host)
} finally {
  await host.stop()
}
