// Benchmark of the JSON backup import in the real host, signed in against the
// fake service: a backup of 10,000 phrases in 200 groups of 20 categories,
// imported into an empty account (a fresh one each round, so that every
// round creates the whole file), from the parsed file to the reloaded lists.
// Goal: under 45 s on the release build. Prints JSON.
//
// Needs a D-Bus session with a Secret Service for the credential store, and an
// X display with a window manager:
//   DISPLAY=:106 VELBROOK_BINARY=build/release/src/main/velbrook dbus-run-session -- sh -c \
//     'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//      node --experimental-websocket bench/settings/backup_import.mjs [--rounds 3] [--categories 20]
//        [--groups-per-category 10] [--phrases-per-group 50]'
import os from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startHost } from '../../tests/e2e/harness.mjs'
import { startFakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { buildPageBundle } from '../../tests/fixtures/fake-service/page-bundle.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const argument = (name, fallback) => {
  const index = process.argv.indexOf(`--${name}`)
  return index > 0 ? Number(process.argv[index + 1]) : fallback
}
const rounds = argument('rounds', 3)
const shape = {
  categories: argument('categories', 20),
  groupsPerCategory: argument('groups-per-category', 10),
  phrasesPerGroup: argument('phrases-per-group', 50),
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}
const round1 = (value) => Math.round(value * 10) / 10
const load = () => os.loadavg().map(round1)

const service = await startFakeService()
const entry = `
import { createPinia, setActivePinia } from 'pinia'
import * as bench from ${JSON.stringify(path.join(here, 'importBench.ts'))}
window.__velbrookImportBench = { ...bench, activateStore: () => setActivePinia(createPinia()) }
`
const bundle = await buildPageBundle({ entry, serviceOrigin: service.origin })
const host = await startHost()
try {
  await host.evaluate(bundle)
  await host.evaluate(`console.log = () => {}; console.info = () => {}`)
  const results = []
  for (let round = 0; round < rounds; round++) {
    const { user, access_token, refresh_token } = service.signIn({ email: `backup-bench-${round}@example.test` })
    const options = { user, tokens: { access_token, refresh_token }, ...shape }
    const loadBefore = load()
    const result = await host.evaluate(
      `window.__velbrookImportBench.timeBackupImport(${JSON.stringify(options)}, window.__velbrookImportBench.activateStore)`,
      { timeoutMs: 900_000 },
    )
    results.push({
      round,
      ms: round1(result.ms),
      libraryPhrasesBefore: result.phrasesBefore,
      libraryPhrasesAfter: result.phrasesAfter,
      onService: service.library.phrasesFor(user.id).length,
      result: result.result,
      loadAverageBefore: loadBefore,
      loadAverageAfter: load(),
    })
  }
  console.log(
    JSON.stringify(
      {
        backup: { ...shape, phrases: shape.categories * shape.groupsPerCategory * shape.phrasesPerGroup },
        rounds,
        medianMs: round1(median(results.map((r) => r.ms))),
        perRound: results,
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
  await service.stop()
}
