// Delivery overhead: wall time of send_text_to_window (message only) from the
// page's call to its reply, minus the pauses the delivery prescribes (50 ms
// after the activation request, 100 ms before Return), median of [runs]
// (default 20) calls. The wall time includes the waits for the window
// manager's activation and for the chat window's fetch of the paste.
// Before each call the host's main window is brought to the front, as when a
// user double-clicks a phrase, so every call has to switch windows. It also
// counts what the chat window received exactly, the calls that failed, and
// the calls over SLOW_MS with their number. The page's own docking runs
// meanwhile (auto-attach on); `--auto-attach off` turns it off first, by its
// title-bar button, for the same calls without it.
//   DISPLAY=:N node --experimental-websocket bench/delivery/send_overhead.mjs [runs] [--auto-attach off]
import { startHost } from '../../tests/e2e/harness.mjs'
import { activate, median, sleep, startChat } from './common.mjs'
import { execFileSync } from 'node:child_process'

const RUNS = Number(process.argv[2] ?? 20)
const AUTO_ATTACH = !process.argv.slice(2).join(' ').includes('--auto-attach off')
const PRESCRIBED_MS = 150
const SLOW_MS = 200

const chat = await startChat()
const host = await startHost()
try {
  await host.waitFor(`document.querySelector('[data-testid=auto-attach-button]') !== null`, { timeoutMs: 20000 })
  if (!AUTO_ATTACH) await host.click('[data-testid=auto-attach-button]')
  await host.invoke('attach_to_window', { hwnd: chat.id })
  await sleep(300)
  const main = Number(execFileSync('xdotool', ['getactivewindow']).toString())
  const times = []
  const failures = []
  const slow = []
  for (let i = 0; i < RUNS; i++) {
    activate(main)
    await sleep(100)
    const answer = await host.evaluate(`new Promise((resolve) => {
      const ipc = window.__velbrook_ipc;
      const id = 'bench-${i}';
      let start;
      ipc.onReply((rid, ok, payload) => {
        if (rid !== id) return;
        const elapsed = performance.now() - start;
        resolve(ok ? { elapsed } : { error: payload });
      });
      start = performance.now();
      ipc.request(id, 'send_text_to_window', JSON.stringify({ hwnd: ${chat.id}, text: 'benchmark message ${i}' }));
    })`)
    if (answer.error) failures.push(`call ${i}: ${answer.error}`)
    else times.push(answer.elapsed)
    if (answer.elapsed > SLOW_MS) slow.push(`call ${i}: ${answer.elapsed.toFixed(1)} ms`)
  }
  await sleep(500)
  const sentLines = (chat.output().match(/^sent .*$/gm) || []).map((l) => l.slice(5))
  const expected = Array.from({ length: RUNS }, (_, i) => `benchmark message ${i}`)
  // Each message arrives once and alone; an empty or run-together line is a fault.
  const exact = expected.filter((text) => sentLines.filter((l) => l === text).length === 1).length
  const stray = sentLines.filter((l) => !expected.includes(l))
  const m = median(times)
  console.log(`send_text_to_window, message only, ${RUNS} runs, auto-attach ${AUTO_ATTACH ? 'on' : 'off'}`)
  console.log(`  received exactly: ${exact} of ${RUNS}; lost: ${RUNS - exact}; failed calls: ${failures.length}`)
  for (const f of failures) console.log(`    ${f}`)
  for (const l of stray) console.log(`    stray line: ${JSON.stringify(l)}`)
  console.log(
    `  wall time: median ${m.toFixed(1)} ms, min ${Math.min(...times).toFixed(1)} ms, max ${Math.max(...times).toFixed(1)} ms`,
  )
  console.log(`  over ${SLOW_MS} ms: ${slow.length}${slow.length ? ` (${slow.join(', ')})` : ''}`)
  console.log(`  prescribed pauses: ${PRESCRIBED_MS} ms`)
  console.log(`  overhead: median ${(m - PRESCRIBED_MS).toFixed(1)} ms (goal: at most 10 ms)`)
} finally {
  await host.stop()
  chat.stop()
}
