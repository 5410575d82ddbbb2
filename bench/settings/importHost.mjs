// What the two import benches share: their arguments, their figures, and the
// real host signed in nowhere yet, with the import bench's page bundle loaded
// against a fake service of its own.
import { readFileSync } from 'node:fs'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startHost } from '../../tests/e2e/harness.mjs'
import { processTree } from '../../tests/e2e/support/processes.mjs'
import { startFakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { buildPageBundle } from '../../tests/fixtures/fake-service/page-bundle.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))

export const argument = (name, fallback) => {
  const index = process.argv.indexOf(`--${name}`)
  return index > 0 ? Number(process.argv[index + 1]) : fallback
}

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}

export const round1 = (value) => Math.round(value * 10) / 10

// The fake service and the host with `window.__velbrookImportBench` (the
// functions of importBench.ts and `activateStore`), the page's console quiet.
export async function startImportBenchHost() {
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
  } catch (error) {
    await host.stop()
    await service.stop()
    throw error
  }
  return { service, host }
}

const TICKS = 100 // clock ticks per second of /proc/<pid>/stat on Linux

// User and system CPU seconds of a /proc stat file (a process's or a thread's).
export function cpuOf(statPath) {
  const stat = readFileSync(statPath, 'utf8')
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
  return (Number(fields[11]) + Number(fields[12])) / TICKS
}

// The CPU seconds the host and the engine's processes under it have spent.
export function processTreeCpuSeconds(hostPid) {
  let seconds = 0
  for (const pid of processTree(hostPid)) {
    try {
      seconds += cpuOf(`/proc/${pid}/stat`)
    } catch {
      // gone meanwhile
    }
  }
  return seconds
}
