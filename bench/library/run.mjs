// Benchmark of the local library cache in the real web engine of the host:
// a library of 10,000 phrases in 200 groups and 20 categories is written into
// a fresh per-user database, read back sorted, and searched, then searched
// again after each of three single-phrase writes. Prints the
// medians (and every round) as JSON.
//
// Run under an X display with a window manager, the host built:
//   DISPLAY=:106 VELBROOK_BINARY=build/<x>/src/main/velbrook \
//     node --experimental-websocket bench/library/run.mjs [--rounds 7]
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startHost } from '../../tests/e2e/harness.mjs'
import { buildPageBundle } from '../../tests/fixtures/fake-service/page-bundle.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const argument = (name, fallback) => {
  const index = process.argv.indexOf(`--${name}`)
  return index > 0 ? Number(process.argv[index + 1]) : fallback
}

const options = {
  categories: 20,
  groups: 200,
  phrases: 10_000,
  rounds: argument('rounds', 7),
  // A word in a tenth of the phrases, one in a single phrase, one in none.
  words: ['refund', 'number 4242 ', 'zebra'],
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}
const round1 = (value) => Math.round(value * 10) / 10

const entry = `
import { runLibraryBench } from ${JSON.stringify(path.join(here, 'pageBench.ts'))}
window.__velbrookLibraryBench = runLibraryBench
`
const bundle = await buildPageBundle({ entry })
const host = await startHost()
try {
  await host.evaluate(bundle)
  // The modules' diagnostic lines stay out of the timings' way.
  await host.evaluate(`console.log = () => {}`)
  const rounds = await host.evaluate(`window.__velbrookLibraryBench(${JSON.stringify(options)})`, {
    timeoutMs: 600_000,
  })
  const searches = Object.fromEntries(
    options.words.map((word) => [
      word,
      { medianMs: round1(median(rounds.map((r) => r.searchMs[word]))), hits: rounds[0].hits[word] },
    ]),
  )
  console.log(
    JSON.stringify(
      {
        library: {
          categories: options.categories,
          groups: options.groups,
          phrases: options.phrases,
          rounds: options.rounds,
        },
        counts: rounds[0].counts,
        writeMedianMs: round1(median(rounds.map((r) => r.writeMs))),
        readSortedMedianMs: round1(median(rounds.map((r) => r.readMs))),
        firstSearchAfterWriteMedianMs: round1(median(rounds.map((r) => r.firstSearchMs))),
        firstSearchAfterPhraseWriteMedianMs: Object.fromEntries(
          ['add', 'edit', 'delete'].map((kind) => [
            kind,
            round1(median(rounds.map((r) => r.searchAfterPhraseWriteMs[kind]))),
          ]),
        ),
        search: searches,
        rounds: rounds.map((r) => ({
          writeMs: round1(r.writeMs),
          readMs: round1(r.readMs),
          firstSearchMs: round1(r.firstSearchMs),
          searchAfterPhraseWriteMs: Object.fromEntries(
            Object.entries(r.searchAfterPhraseWriteMs).map(([k, v]) => [k, round1(v)]),
          ),
        })),
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
}
