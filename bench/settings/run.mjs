// Benchmark of the library export in the real web engine of the host, with a
// library of 10,000 phrases in 200 groups and 20 categories: the JSON and the
// XLSX writer from the collected state to the file written, the first load
// of the spreadsheet library's own chunk, and whether that chunk is part of
// the main page's start-up scripts. Prints JSON, each round with the size of
// the library it exported.
//
// Run under an X display with a window manager, after scripts/build:
//   DISPLAY=:106 VELBROOK_BINARY=build/<x>/src/main/velbrook \
//     node --experimental-websocket bench/settings/run.mjs [--rounds 7]
import { readFileSync, readdirSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startHost } from '../../tests/e2e/harness.mjs'
import { buildPageBundle } from '../../tests/fixtures/fake-service/page-bundle.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const dist = path.join(here, '..', '..', 'dist')
const argument = (name, fallback) => {
  const index = process.argv.indexOf(`--${name}`)
  return index > 0 ? Number(process.argv[index + 1]) : fallback
}
const options = { categories: 20, groups: 200, phrases: 10_000, rounds: argument('rounds', 7) }

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}
const round1 = (value) => Math.round(value * 10) / 10

// The scripts the main page runs at start: its entry and preloads, and what
// they import statically, transitively.
function startupScripts() {
  const html = readFileSync(path.join(dist, 'index.html'), 'utf8')
  const pending = [...html.matchAll(/(?:src|href)="\/?(assets\/[^"]+\.js)"/g)].map((m) => m[1])
  const seen = new Set()
  while (pending.length) {
    const file = pending.pop()
    if (seen.has(file)) continue
    seen.add(file)
    const code = readFileSync(path.join(dist, file), 'utf8')
    for (const m of code.matchAll(/(?:^|[;\n}])\s*import\s*(?:[\w*{}\s,$]+from\s*)?["']\.\/([^"']+\.js)["']/g))
      pending.push(`assets/${m[1]}`)
  }
  return [...seen]
}

// The chunk that the export imports: the import worker bundles its own copy
// of the library, which the page never loads.
const sheetChunks = readdirSync(path.join(dist, 'assets')).filter(
  (file) =>
    file.endsWith('.js') &&
    !file.includes('.worker-') &&
    readFileSync(path.join(dist, 'assets', file), 'utf8').includes('SheetJS'),
)
if (sheetChunks.length !== 1)
  throw new Error(
    `expected one chunk of the spreadsheet library in dist/assets, found ${sheetChunks.length}: run scripts/build`,
  )
const [sheetChunk] = sheetChunks
const startup = startupScripts()

const entry = `
import { runExportBench } from ${JSON.stringify(path.join(here, 'exportBench.ts'))}
window.__velbrookExportBench = runExportBench
`
const bundle = await buildPageBundle({ entry })
const host = await startHost()
try {
  // The program's own chunk, loaded as the export's first use loads it.
  const firstLoadMs = await host.evaluate(`(async () => {
    const start = performance.now()
    await import('/assets/${sheetChunk}')
    return performance.now() - start
  })()`)
  await host.evaluate(bundle)
  await host.evaluate(`console.log = () => {}`)
  const rounds = await host.evaluate(`window.__velbrookExportBench(${JSON.stringify(options)})`, { timeoutMs: 600_000 })
  console.log(
    JSON.stringify(
      {
        library: options,
        jsonMedianMs: round1(median(rounds.map((r) => r.jsonMs))),
        xlsxMedianMs: round1(median(rounds.map((r) => r.xlsxMs))),
        spreadsheetLibrary: {
          chunk: sheetChunk,
          firstLoadMs: round1(firstLoadMs),
          inStartupScripts: startup.includes(`assets/${sheetChunk}`),
        },
        startupScripts: startup,
        jsonTextMedianMs: round1(median(rounds.map((r) => r.jsonTextMs))),
        jsonAsBytesMedianMs: round1(median(rounds.map((r) => r.jsonAsBytesMs))),
        jsonBytes: rounds[0].jsonBytes,
        rounds: rounds.map((r) => ({ library: r.library, jsonMs: round1(r.jsonMs), xlsxMs: round1(r.xlsxMs) })),
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
}
