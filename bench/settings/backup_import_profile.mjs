// One round of the backup import bench with a look inside: a CPU profile of
// the page (DevTools sampling profiler), the bridge calls the page made by
// name with their count and round-trip times, and the CPU time each process
// spent meanwhile (the host's threads by name, the web engine's processes by
// type, the fake service, which runs in this process). Prints JSON and
// writes the profile beside it.
//
//   DISPLAY=:106 VELBROOK_BINARY=build/release/src/main/velbrook dbus-run-session -- sh -c \
//     'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//      node --experimental-websocket bench/settings/backup_import_profile.mjs [--out FILE.cpuprofile]
//        [--categories 20] [--groups-per-category 10] [--phrases-per-group 50] [--interval-us 1000]
//        [--before N]'
import { readFileSync, readdirSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import { processTree } from '../../tests/e2e/support/processes.mjs'
import { argument, cpuOf, round1, startImportBenchHost } from './importHost.mjs'

const shape = {
  categories: argument('categories', 20),
  groupsPerCategory: argument('groups-per-category', 10),
  phrasesPerGroup: argument('phrases-per-group', 50),
}
const outIndex = process.argv.indexOf('--out')
const out = outIndex > 0 ? process.argv[outIndex + 1] : 'backup_import.cpuprofile'
// CPU seconds by process (the host by thread name, the engine's by --type).
function cpuSnapshot(hostPid) {
  const snapshot = {}
  const add = (key, seconds) => (snapshot[key] = (snapshot[key] ?? 0) + seconds)
  for (const pid of processTree(hostPid)) {
    try {
      if (pid === hostPid) {
        // The main thread is the one whose id is the process's.
        for (const tid of readdirSync(`/proc/${pid}/task`)) {
          const comm = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim()
          add(`host:${Number(tid) === pid ? 'main thread' : comm}`, cpuOf(`/proc/${pid}/task/${tid}/stat`))
        }
        continue
      }
      // The engine's processes by their main thread's name (a renderer
      // started by the zygote keeps the zygote's command line).
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const comm = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim()
        const name = readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
        add(
          `engine ${pid} ${name}:${Number(tid) === pid ? 'main thread' : comm}`,
          cpuOf(`/proc/${pid}/task/${tid}/stat`),
        )
      }
    } catch {
      // gone meanwhile
    }
  }
  return snapshot
}

// Self time by function, from a DevTools CPU profile.
function selfTimes(profile) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]))
  const self = new Map()
  const deltas = profile.timeDeltas
  for (let i = 0; i < profile.samples.length; i++) {
    const node = byId.get(profile.samples[i])
    const { functionName, url, lineNumber } = node.callFrame
    const key = `${functionName || '(anonymous)'} ${url.split('/').pop()}:${lineNumber + 1}`
    self.set(key, (self.get(key) ?? 0) + (deltas[i + 1] ?? 0) / 1000)
  }
  return [...self.entries()].sort((a, b) => b[1] - a[1])
}

// Bridge calls by name: count and the sum of their round trips; IndexedDB
// transactions by mode and stores.
const BRIDGE_WATCH = `(() => {
  const transactions = new Map()
  const transaction = IDBDatabase.prototype.transaction
  IDBDatabase.prototype.transaction = function (stores, mode, ...rest) {
    const key = (mode ?? 'readonly') + ' ' + [].concat(stores).join('+')
    transactions.set(key, (transactions.get(key) ?? 0) + 1)
    return transaction.call(this, stores, mode, ...rest)
  }
  window.__velbrookTransactions = () => Object.fromEntries(transactions)
  const ipc = window.__velbrook_ipc
  const calls = new Map(), open = new Map()
  const request = ipc.request.bind(ipc)
  ipc.request = (id, name, args) => { open.set(id, { name, at: performance.now() }); request(id, name, args) }
  ipc.onReply((id) => {
    const call = open.get(id); if (!call) return; open.delete(id)
    const entry = calls.get(call.name) ?? { count: 0, ms: 0 }
    entry.count++; entry.ms += performance.now() - call.at; calls.set(call.name, entry)
  })
  window.__velbrookBridgeCalls = () => Object.fromEntries([...calls].map(([n, e]) => [n, { count: e.count, meanMs: Math.round(e.ms / e.count * 100) / 100 }]))
})()`

const { service, host } = await startImportBenchHost()
try {
  const signedIn = (round) => {
    const { user, access_token, refresh_token } = service.signIn({ email: `backup-profile-${round}@example.test` })
    return { user, tokens: { access_token, refresh_token }, ...shape }
  }
  // Rounds before the profiled one, as the bench runs them (`--before N`).
  for (let round = 0; round < argument('before', 0); round++)
    await host.evaluate(
      `window.__velbrookImportBench.timeBackupImport(${JSON.stringify(signedIn(round))}, window.__velbrookImportBench.activateStore)`,
      { timeoutMs: 900_000 },
    )
  const options = signedIn('profiled')
  await host.evaluate(BRIDGE_WATCH)
  await host.send('Profiler.enable')
  await host.send('Profiler.setSamplingInterval', { interval: argument('interval-us', 1000) })
  const loadBefore = os.loadavg().map(round1)
  const cpuBefore = cpuSnapshot(host.pid)
  const serviceBefore = process.cpuUsage()
  await host.send('Profiler.start')
  const result = await host.evaluate(
    `window.__velbrookImportBench.timeBackupImport(${JSON.stringify(options)}, window.__velbrookImportBench.activateStore)`,
    { timeoutMs: 900_000 },
  )
  const { profile } = await host.send('Profiler.stop', {}, 120_000)
  const serviceCpu = process.cpuUsage(serviceBefore)
  const cpuAfter = cpuSnapshot(host.pid)
  writeFileSync(out, JSON.stringify(profile))
  const cpu = Object.fromEntries(
    Object.entries(cpuAfter)
      .map(([key, seconds]) => [key, round1(seconds - (cpuBefore[key] ?? 0))])
      .filter(([, seconds]) => seconds > 0)
      .sort((a, b) => b[1] - a[1]),
  )
  const top = selfTimes(profile)
  const total = top.reduce((sum, [, ms]) => sum + ms, 0)
  console.log(
    JSON.stringify(
      {
        ms: round1(result.ms),
        result: result.result,
        phrasesAfter: result.phrasesAfter,
        loadAverageBefore: loadBefore,
        loadAverageAfter: os.loadavg().map(round1),
        cpuSeconds: { ...cpu, 'node (fake service and runner)': round1((serviceCpu.user + serviceCpu.system) / 1e6) },
        bridgeCalls: await host.evaluate('window.__velbrookBridgeCalls()'),
        indexedDbTransactions: await host.evaluate('window.__velbrookTransactions()'),
        profiledMs: Math.round(total),
        selfMsTop: top.slice(0, 40).map(([name, ms]) => `${Math.round(ms)} ${name}`),
        profile: out,
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
  await service.stop()
}
