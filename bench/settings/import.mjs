// Benchmark of the spreadsheet import in the real host, signed in against the
// fake service: 1,000 rows into a library with 50 hotkeyed phrases, phrase
// hotkeys on (one registration at the import's end) beside phrase hotkeys off,
// alternating, median of --rounds; then once with hotkeys on and a
// registration after every added phrase. Goal: on at most 10 % above off.
// Prints JSON.
//
// Needs a D-Bus session with a Secret Service for the credential store, and an
// X display with a window manager:
//   DISPLAY=:106 VELBROOK_BINARY=build/<x>/src/main/velbrook dbus-run-session -- sh -c \
//     'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//      node --experimental-websocket bench/settings/import.mjs [--rounds 3] [--rows 1000]'
import { argument, median, round1, startImportBenchHost } from './importHost.mjs'

const rounds = argument('rounds', 3)

const { service, host } = await startImportBenchHost()
const { user, access_token, refresh_token } = service.signIn({ email: 'import-bench@example.test' })
const options = { user, tokens: { access_token, refresh_token }, rows: argument('rows', 1000), hotkeyed: 50 }
try {
  const run = (expression) => host.evaluate(`window.__velbrookImportBench.${expression}`, { timeoutMs: 600_000 })
  await run(`prepareImportBench(${JSON.stringify(options)}, window.__velbrookImportBench.activateStore)`)
  const registered = await run('registeredPhraseHotkeys()')
  const times = { hotkeysOnBatched: [], hotkeysOff: [] }
  // Every round adds its rows to the same library: each time is given with
  // the number of phrases the library held before it.
  const perRound = []
  for (let round = 0; round < rounds; round++)
    for (const mode of Object.keys(times)) {
      const { ms, libraryPhrases } = await run(`timeImport(${JSON.stringify(options)}, '${mode}', ${round})`)
      times[mode].push(ms)
      perRound.push({ round, mode, libraryPhrases, ms: round1(ms) })
    }
  const everyAdd = await run(`timeImport(${JSON.stringify(options)}, 'hotkeysOnEveryAdd', 0)`)
  const on = median(times.hotkeysOnBatched)
  const off = median(times.hotkeysOff)
  console.log(
    JSON.stringify(
      {
        rows: options.rows,
        hotkeyedPhrases: options.hotkeyed,
        registeredPhraseHotkeys: registered,
        roundCount: rounds,
        hotkeysOnMedianMs: round1(on),
        hotkeysOffMedianMs: round1(off),
        onAboveOffPercent: round1(((on - off) / off) * 100),
        hotkeysOnEveryAddMs: round1(everyAdd.ms),
        hotkeysOnEveryAddLibraryPhrases: everyAdd.libraryPhrases,
        rounds: perRound,
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
  await service.stop()
}
