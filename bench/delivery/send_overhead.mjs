// A delivery's time: wall time of send_text_to_window (message only) from the
// page's call to its reply, in [rounds] (default 10) runs of [runs] (default
// 40) calls, with each run's median and maximum and the load average beside
// it; and the overhead, the median minus the pauses the delivery prescribes
// (50 ms after the activation request, 100 ms before Return). The wall time
// includes the waits for the window manager's activation and for the chat
// window's fetch of the paste. Before each call the host's main window is
// brought to the front, as when a user double-clicks a phrase, so every call
// has to switch windows. It also counts what the chat window received
// exactly, the calls that failed, and the calls over SLOW_MS and LIMIT_MS.
// The page's own docking runs meanwhile (auto-attach on); `--auto-attach off`
// turns it off first, by its title-bar button, for the same calls without it.
//   DISPLAY=:N node --experimental-websocket bench/delivery/send_overhead.mjs [runs] [--rounds N] [--auto-attach off]
import { startHost } from '../../tests/e2e/harness.mjs'
import { activate, median, sleep, startChat } from './common.mjs'
import { execFileSync } from 'node:child_process'
import { loadavg } from 'node:os'
import { parseArgs } from 'node:util'

const { values: opts, positionals } = parseArgs({
  allowPositionals: true,
  options: { rounds: { type: 'string', default: '10' }, 'auto-attach': { type: 'string', default: 'on' } },
})
const RUNS = Number(positionals[0] ?? 40)
const ROUNDS = Number(opts.rounds)
const AUTO_ATTACH = opts['auto-attach'] !== 'off'
const PRESCRIBED_MS = 150
const SLOW_MS = 200
const LIMIT_MS = 1000

const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')
const ms = (value) => `${value.toFixed(1)} ms`

// One delivery from the page, timed there; answers { elapsed } or { elapsed, error }.
// One reply listener for all calls, installed with the first.
const timedSend = (hwnd, id, text) => `new Promise((resolve) => {
  const ipc = window.__velbrook_ipc;
  if (!window.__benchWaiting) {
    window.__benchWaiting = new Map();
    ipc.onReply((rid, ok, payload) => {
      const done = window.__benchWaiting.get(rid);
      if (done) { window.__benchWaiting.delete(rid); done(ok, payload); }
    });
  }
  const start = performance.now();
  window.__benchWaiting.set(${JSON.stringify(id)}, (ok, payload) => {
    const elapsed = performance.now() - start;
    resolve(ok ? { elapsed } : { elapsed, error: payload });
  });
  ipc.request(${JSON.stringify(id)}, 'send_text_to_window', JSON.stringify({ hwnd: ${hwnd}, text: ${JSON.stringify(text)} }));
})`

const chat = await startChat()
const host = await startHost()
try {
  await host.waitFor(`document.querySelector('[data-testid=auto-attach-button]') !== null`, { timeoutMs: 20000 })
  if (!AUTO_ATTACH) await host.click('[data-testid=auto-attach-button]')
  await host.invoke('attach_to_window', { hwnd: chat.id })
  await sleep(300)
  const main = Number(execFileSync('xdotool', ['getactivewindow']).toString())
  console.log(`send_text_to_window, message only, ${ROUNDS} runs of ${RUNS}, auto-attach ${AUTO_ATTACH ? 'on' : 'off'}`)
  const all = []
  const medians = []
  const failures = []
  const expected = []
  for (let round = 0; round < ROUNDS; round++) {
    const loadBefore = load()
    const times = []
    for (let i = 0; i < RUNS; i++) {
      const text = `benchmark message ${round}-${i}`
      expected.push(text)
      activate(main)
      await sleep(100)
      const answer = await host.evaluate(timedSend(chat.id, `bench-${round}-${i}`, text))
      if (answer.error) failures.push(`run ${round + 1} call ${i}: ${answer.error}`)
      else times.push(answer.elapsed)
    }
    all.push(...times)
    const m = median(times)
    medians.push(m)
    const slow = times.filter((t) => t > SLOW_MS).length
    const over = times.filter((t) => t > LIMIT_MS).length
    console.log(
      `run ${round + 1} (load ${loadBefore} before, ${load()} after): median ${ms(m)}, max ${ms(Math.max(...times))}, ` +
        `min ${ms(Math.min(...times))}; over ${SLOW_MS} ms: ${slow}, over ${LIMIT_MS} ms: ${over}`,
    )
  }
  await sleep(500)
  const sentLines = (chat.output().match(/^sent .*$/gm) || []).map((l) => l.slice(5))
  // Each message arrives once and alone; an empty or run-together line is a fault.
  const exact = expected.filter((text) => sentLines.filter((l) => l === text).length === 1).length
  const stray = sentLines.filter((l) => !expected.includes(l))
  const total = expected.length
  console.log(`all ${total} (load now ${load()}):`)
  console.log(`  received exactly: ${exact} of ${total}; lost: ${total - exact}; failed calls: ${failures.length}`)
  for (const f of failures) console.log(`    ${f}`)
  for (const l of stray) console.log(`    stray line: ${JSON.stringify(l)}`)
  console.log(
    `  median of the runs' medians ${ms(median(medians))} (goal: at most 200 ms at load 8 or less), ` +
      `max of all ${ms(Math.max(...all))} (goal: none over ${LIMIT_MS} ms)`,
  )
  console.log(`  over ${SLOW_MS} ms: ${all.filter((t) => t > SLOW_MS).length} of ${all.length}`)
  console.log(
    `  overhead over the prescribed ${PRESCRIBED_MS} ms: median ${ms(median(all) - PRESCRIBED_MS)} (goal: at most 10 ms)`,
  )
} finally {
  await host.stop()
  chat.stop()
}
