// Benchmark of the JSON backup import in the real host, signed in against the
// fake service: a backup of 10,000 phrases in 200 groups of 20 categories,
// imported into an empty account (a fresh one each round, so that every
// round creates the whole file), from the parsed file to the result.
// Goal: under 45 s on the release build. Prints JSON.
//
// Needs a D-Bus session with a Secret Service for the credential store, and an
// X display with a window manager:
//   DISPLAY=:106 VELBROOK_BINARY=build/release/src/main/velbrook dbus-run-session -- sh -c \
//     'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//      node --experimental-websocket bench/settings/backup_import.mjs [--rounds 3] [--categories 20]
//        [--groups-per-category 10] [--phrases-per-group 50]'
import os from 'node:os'
import { argument, median, round1, startImportBenchHost } from './importHost.mjs'

const rounds = argument('rounds', 3)
const shape = {
  categories: argument('categories', 20),
  groupsPerCategory: argument('groups-per-category', 10),
  phrasesPerGroup: argument('phrases-per-group', 50),
}
const load = () => os.loadavg().map(round1)

const { service, host } = await startImportBenchHost()
try {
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
