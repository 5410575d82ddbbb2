// The store's own attachment loop in the real program (its 2,000 ms poll and
// 50 ms tracking), beside the bare docking loop of bench/delivery in the same
// run: CPU time of the host and its web engine processes over four stretches
// of `seconds` each:
//   none in front  auto-attach on, the main window in front (tracking asks is_window_active only)
//   store          auto-attach on, the chat window in front (tracking moves the main window)
//   switch off     auto-attach off, the chat window in front (the poll only)
//   bare loop      auto-attach off, the bare loop of bench/delivery running
//
//   DISPLAY=:N node --experimental-websocket bench/shell/docking_store.mjs [seconds, default 60]
import { startHost } from '../../tests/e2e/harness.mjs'
import {
  activate,
  bareDockingLoop,
  groupCpuSeconds,
  sleep,
  startChat,
  STOP_BARE_DOCKING_LOOP,
} from '../delivery/common.mjs'
import { execFileSync } from 'node:child_process'

const SECONDS = Number(process.argv[2] || 60)

const mainWindow = (pid) =>
  Number(
    execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--name', '^Velbrook$'])
      .toString()
      .split('\n')[0],
  )

async function stretch(host) {
  const before = groupCpuSeconds(host.pid)
  await sleep(SECONDS * 1000)
  return groupCpuSeconds(host.pid) - before
}

const chat = await startChat()
const host = await startHost()
try {
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  activate(chat.id)
  await sleep(2500) // the poll attaches the chat window (and focuses the main window)
  const main = mainWindow(host.pid)
  const attached = await host.evaluate(
    `document.querySelector('[data-testid=auto-attach-button]').getAttribute('aria-pressed')`,
  )
  if (attached !== 'true') throw new Error('auto-attach is not on')

  activate(main)
  await sleep(1000)
  const none = await stretch(host)

  activate(chat.id)
  await sleep(1000)
  const store = await stretch(host)

  await host.click('[data-testid=auto-attach-button]')
  activate(chat.id)
  await sleep(1000)
  const off = await stretch(host)

  await host.evaluate(bareDockingLoop(chat.id))
  const bare = await stretch(host)
  const { ticks } = await host.evaluate(STOP_BARE_DOCKING_LOOP)

  const pct = (cpu) => (100 * cpu) / SECONDS
  const row = (name, cpu) =>
    console.log(`  ${name.padEnd(14)} ${cpu.toFixed(2)} CPU s  ${pct(cpu).toFixed(2)} % of one core`)
  console.log(`attachment loop, ${SECONDS} s per stretch (bare loop: ${ticks} ticks)`)
  row('none in front', none)
  row('store', store)
  row('switch off', off)
  row('bare loop', bare)
  console.log(`  store above none in front: ${(pct(store) - pct(none)).toFixed(2)} points`)
  console.log(`  bare loop above switch off: ${(pct(bare) - pct(off)).toFixed(2)} points`)
  console.log(`  store above bare loop: ${(pct(store) - pct(bare)).toFixed(2)} points (goal: at most 0.5)`)
} finally {
  await host.stop()
  chat.stop()
}
