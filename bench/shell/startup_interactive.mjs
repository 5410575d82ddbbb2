// Start-up to interactive: from the spawn of the host to the shell's mark
// "velbrook:startup-done" (the store's start-up finished, the guide library
// in memory, the window hooks installed), beside the main page's load event
// that bench/startup measures, in the same starts. The first start (a fresh
// home: the guide phrases are written) and the median of the warm starts.
//
//   node --experimental-websocket bench/shell/startup_interactive.mjs [--build DIR] [--starts N]
import { existsSync, rmSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { parseArgs } from 'node:util'
import { makeHome, startHost } from '../../tests/e2e/harness.mjs'
import { median } from '../delivery/common.mjs'

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..')
const { values: opts } = parseArgs({ options: { build: { type: 'string' }, starts: { type: 'string', default: '5' } } })
const build =
  opts.build ?? [path.join(repo, 'build/release'), path.join(repo, 'build/debug')].find((d) => existsSync(d))
const binary = process.env.VELBROOK_BINARY || path.join(build, 'src/main/velbrook')
const starts = Number(opts.starts)
const MARK = 'velbrook:startup-done'

async function oneStart(home) {
  const spawned = Date.now()
  const host = await startHost({ binary, home })
  try {
    const times = await host.evaluate(
      `new Promise((resolve) => {
      const read = () => {
        const mark = performance.getEntriesByName('${MARK}')[0];
        if (!mark) return setTimeout(read, 10);
        const nav = performance.getEntriesByType('navigation')[0];
        resolve({ origin: performance.timeOrigin, load: nav.loadEventEnd, mark: mark.startTime,
          phrases: document.querySelectorAll('[data-phrase-id]').length });
      };
      read();
    })`,
      { timeoutMs: 60000 },
    )
    return {
      loadMs: times.origin + times.load - spawned,
      markMs: times.origin + times.mark - spawned,
      afterLoadMs: times.mark - times.load,
      phrases: times.phrases,
    }
  } finally {
    await host.stop()
  }
}

const home = makeHome()
const runs = []
try {
  for (let i = 0; i <= starts; i++) {
    const r = await oneStart(home)
    console.log(
      `${i === 0 ? 'first start' : `warm start ${i}`}: load ${r.loadMs.toFixed(0)} ms, interactive ${r.markMs.toFixed(0)} ms ` +
        `(${r.afterLoadMs.toFixed(0)} ms after the load event), ${r.phrases} phrases shown`,
    )
    if (i > 0) runs.push(r)
  }
} finally {
  rmSync(home, { recursive: true, force: true })
}
const m = (k) => median(runs.map((r) => r[k])).toFixed(0)
console.log(
  `median of ${starts} warm starts: load ${m('loadMs')} ms, interactive ${m('markMs')} ms, ` +
    `${m('afterLoadMs')} ms after the load event (goal: at most 300)`,
)
