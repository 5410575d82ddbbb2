// Benchmark of the spreadsheet import by the size of the library it goes
// into: 1,000 rows (--rows) into a new group of an account whose library on
// the fake service holds 0, 5,000 and 10,000 phrases (--sizes), a fresh
// account each round, signed in first (which fills the local copy) and
// left to settle (--settle-ms). Per round: the import's time, the CPU time
// the host's process tree spent on it, and the local writes it made
// (IndexedDB put, add, delete and clear requests by store); per size the
// median of --rounds (3). Goal: each ≤ 4 s, the
// largest within 1.25× the smallest. Prints JSON.
//
//   DISPLAY=:106 VELBROOK_BINARY=build/release/src/main/velbrook dbus-run-session -- sh -c \
//     'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//      node --experimental-websocket bench/settings/import_sizes.mjs [--rounds 3] [--rows 1000] [--sizes 0,5000,10000]
//        [--settle-ms 5000]'
import os from 'node:os'
import { setTimeout as sleep } from 'node:timers/promises'
import { argument, median, processTreeCpuSeconds, round1, startImportBenchHost } from './importHost.mjs'

const rounds = argument('rounds', 3)
// After the sign-in has written the library into the local copy, the
// engine's storage goes on compacting it for a while; the import is timed
// once that has settled, as in a library written long before.
const settleMs = argument('settle-ms', 5000)
const rows = argument('rows', 1000)
const sizesIndex = process.argv.indexOf('--sizes')
const sizes = sizesIndex > 0 ? process.argv[sizesIndex + 1].split(',').map(Number) : [0, 5000, 10000]
const load = () => os.loadavg().map(round1)

// IndexedDB write requests by kind and store, counted from the moment it is
// installed; `take` answers them and starts again.
const WRITE_WATCH = `(() => {
  const writes = new Map()
  for (const kind of ['put', 'add', 'delete', 'clear']) {
    const original = IDBObjectStore.prototype[kind]
    IDBObjectStore.prototype[kind] = function (...args) {
      const key = kind + ' ' + this.name
      writes.set(key, (writes.get(key) ?? 0) + 1)
      return original.apply(this, args)
    }
  }
  window.__velbrookWrites = { take: () => { const taken = Object.fromEntries(writes); writes.clear(); return taken } }
})()`

const { service, host } = await startImportBenchHost()
try {
  await host.evaluate(WRITE_WATCH)
  const bench = (call) => host.evaluate(`window.__velbrookImportBench.${call}`, { timeoutMs: 900_000 })
  const perRound = []
  for (const size of sizes)
    for (let round = 0; round < rounds; round++) {
      const { user, access_token, refresh_token } = service.signIn({ email: `sized-${size}-${round}@example.test` })
      // 50 phrases a group, 10 groups a category.
      const groups = Math.ceil(size / 50)
      if (size > 0)
        service.library.generate(user.id, {
          categories: Math.ceil(groups / 10),
          groupsPerCategory: Math.min(10, groups),
          phrasesPerGroup: 50,
        })
      const options = { user, tokens: { access_token, refresh_token } }
      const held = await bench(`signInSized(${JSON.stringify(options)}, window.__velbrookImportBench.activateStore)`)
      await sleep(settleMs)
      await host.evaluate('window.__velbrookWrites.take()')
      const loadBefore = load()
      const cpuBefore = processTreeCpuSeconds(host.pid)
      const result = await bench(`timeSizedImport(${rows})`)
      const hostCpuSeconds = round1(processTreeCpuSeconds(host.pid) - cpuBefore)
      const localWrites = await host.evaluate('window.__velbrookWrites.take()')
      perRound.push({
        libraryPhrases: held,
        round,
        ms: round1(result.ms),
        hostCpuSeconds,
        localWrites,
        phrasesAfter: result.phrasesAfter,
        result: result.result,
        loadAverageBefore: loadBefore,
        loadAverageAfter: load(),
      })
    }
  const bySize = sizes.map((size, index) => {
    const of = perRound.slice(index * rounds, (index + 1) * rounds)
    return {
      libraryPhrases: of[0].libraryPhrases,
      medianMs: round1(median(of.map((r) => r.ms))),
      medianHostCpuSeconds: round1(median(of.map((r) => r.hostCpuSeconds))),
    }
  })
  console.log(
    JSON.stringify(
      {
        rows,
        rounds,
        bySize,
        largestOverSmallest: Math.round((bySize.at(-1).medianMs / bySize[0].medianMs) * 100) / 100,
        perRound,
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
  await service.stop()
}
