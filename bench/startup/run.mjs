// Start-up: from process start to the main page's load event (median of the
// warm starts) and the memory (PSS) of the whole process tree once loaded,
// beside a bare QtWebEngine window loading one empty page, in one run.
//
//   node --experimental-websocket bench/startup/run.mjs [--build DIR] [--starts N] [--settle-ms MS]
//
// --build: the CMake build folder holding src/main/velbrook and
// bench/bench_bare_webengine (default build/release, else build/debug).
// One start of each is made first and not counted (warms the file cache and
// creates the host's web profile); the host keeps one HOME over all its starts.
// Needs DISPLAY (Xvfb + openbox), as the end-to-end tests do.
import { existsSync, readFileSync, rmSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { startHost, makeHome } from '../../tests/e2e/harness.mjs'
import { fontNames, processTree, rendererFontFiles } from '../../tests/e2e/support/processes.mjs'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..')
const { values: opts } = parseArgs({
  options: {
    build: { type: 'string' },
    starts: { type: 'string', default: '5' },
    'settle-ms': { type: 'string', default: '1500' },
  },
})
const build =
  opts.build ?? [path.join(repo, 'build/release'), path.join(repo, 'build/debug')].find((d) => existsSync(d))
const starts = Number(opts.starts)
const settleMs = Number(opts['settle-ms'])
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// Sum of the proportional set sizes of the tree, in KiB.
function pssKiB(root) {
  let total = 0
  const pids = processTree(root)
  for (const pid of pids) {
    try {
      const m = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m)
      if (m) total += Number(m[1])
    } catch {
      /* gone meanwhile */
    }
  }
  return { kib: total, processes: pids.length }
}

// CPU time (user + system) that the tree has used so far, in ms: on a busy
// machine a steadier figure than the time on the clock.
const CLOCK_TICKS_PER_SECOND = 100
function cpuMs(root) {
  let ticks = 0
  for (const pid of processTree(root)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
      ticks += Number(fields[11]) + Number(fields[12])
    } catch {
      /* gone meanwhile */
    }
  }
  return (ticks * 1000) / CLOCK_TICKS_PER_SECOND
}

// The shared objects mapped into the process itself (not its web engine
// children), by file.
function mappedLibraries(pid) {
  const files = new Set()
  for (const line of readFileSync(`/proc/${pid}/maps`, 'utf8').split('\n')) {
    const file = line.split(/\s+/)[5]
    if (file && /\.so(\.|$)/.test(path.basename(file))) files.add(file)
  }
  return files.size
}

// The fonts the page's text took so far, by name.
const rendererFonts = (pid) => fontNames(rendererFontFiles(pid))

async function oneStart({ binary, args = [], page, bridge, home }) {
  const spawned = Date.now()
  const host = await startHost({ binary, args, page, bridge, home })
  try {
    // The harness may hand over while the empty document that precedes the
    // page is still the one shown (the page itself then reads "loading" and
    // its load event end is 0): wait for the page's own load event to end.
    const stamps = await host.waitFor(
      `(() => {
        const nav = performance.getEntriesByType('navigation')[0];
        if (!nav || !(nav.loadEventEnd > 0)) return null;
        const at = (ms) => performance.timeOrigin + ms;
        return { navigation: at(0), responseEnd: at(nav.responseEnd), domInteractive: at(nav.domInteractive),
                 load: at(nav.loadEventEnd) };
      })()`,
      { timeoutMs: 60000 },
    )
    const cpuToLoad = cpuMs(host.pid)
    const libraries = mappedLibraries(host.pid)
    const fonts = rendererFonts(host.pid)
    await sleep(settleMs)
    const laterFonts = rendererFonts(host.pid).filter((font) => !fonts.includes(font))
    // Each phase's end after the spawn, on the page's clock (the same clock as
    // the runner's on this machine).
    const phases = Object.fromEntries(Object.entries(stamps).map(([phase, at]) => [phase, at - spawned]))
    return { loadMs: phases.load, phases, cpuToLoad, libraries, fonts, laterFonts, ...pssKiB(host.pid) }
  } finally {
    await host.stop()
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}

const subjects = [
  {
    name: 'host',
    binary: process.env.VELBROOK_BINARY || path.join(build, 'src/main/velbrook'),
    page: 'velbrook://localhost/index.html',
    bridge: true,
    home: makeHome(),
    runs: [],
  },
  {
    name: 'bare QtWebEngine',
    binary: path.join(build, 'bench/bench_bare_webengine'),
    page: 'data:',
    bridge: false,
    home: makeHome(),
    runs: [],
  },
  // The same window with a profile kept on disk, as the host's pages need:
  // what of the difference is the persistent profile's own start.
  {
    name: 'bare, disk profile',
    binary: path.join(build, 'bench/bench_bare_webengine'),
    args: ['--disk-profile'],
    page: 'data:',
    bridge: false,
    home: makeHome(),
    runs: [],
  },
]

console.log(`build: ${build}; ${starts} warm starts each (after one uncounted), settle ${settleMs} ms`)
console.log(`load average at the start: ${readFileSync('/proc/loadavg', 'utf8').trim()}`)
try {
  for (let i = 0; i <= starts; i++) {
    for (const s of subjects) {
      const r = await oneStart(s)
      if (i > 0) s.runs.push(r)
      console.log(
        `${i === 0 ? 'warm-up' : `start ${i}`} ${s.name}: loaded after ${r.loadMs.toFixed(0)} ms ` +
          `(CPU ${r.cpuToLoad.toFixed(0)} ms), ` +
          `PSS ${(r.kib / 1024).toFixed(1)} MiB in ${r.processes} processes, ${r.libraries} shared objects mapped; ` +
          `renderer fonts: ${r.fonts.join(', ') || 'none'}, once settled also: ${r.laterFonts.join(', ') || 'none'}`,
      )
    }
  }
} finally {
  for (const s of subjects) rmSync(s.home, { recursive: true, force: true })
}

console.log('median of the warm starts:')
for (const s of subjects)
  console.log(
    `  ${s.name.padEnd(18)}: main page loaded ${median(s.runs.map((r) => r.loadMs)).toFixed(0)} ms ` +
      `(CPU ${median(s.runs.map((r) => r.cpuToLoad)).toFixed(0)} ms), ` +
      `PSS ${(median(s.runs.map((r) => r.kib)) / 1024).toFixed(1)} MiB, ` +
      `${median(s.runs.map((r) => r.libraries))} shared objects mapped at the load event`,
  )
console.log('median of each phase, ms after the spawn (navigation start, its response end, document parsed, load):')
for (const s of subjects) {
  const at = (phase) => median(s.runs.map((r) => r.phases[phase])).toFixed(0)
  console.log(
    `  ${s.name.padEnd(18)}: navigation ${at('navigation')}, response end ${at('responseEnd')}, ` +
      `parsed ${at('domInteractive')}, load ${at('load')}`,
  )
}
const [host, bare, bareOnDisk] = subjects.map((s) => ({
  load: median(s.runs.map((r) => r.loadMs)),
  cpu: median(s.runs.map((r) => r.cpuToLoad)),
  pss: median(s.runs.map((r) => r.kib)),
}))
console.log(`load average at the end: ${readFileSync('/proc/loadavg', 'utf8').trim()}`)
const ratios = (other) =>
  `load ${(host.load / other.load).toFixed(2)}x (CPU ${(host.cpu / other.cpu).toFixed(2)}x), ` +
  `PSS ${(host.pss / other.pss).toFixed(2)}x`
console.log(`  host / bare: ${ratios(bare)}`)
console.log(`  host / bare with a disk profile: ${ratios(bareOnDisk)}`)
