// Benchmark of large imports through the settings page of the test build,
// signed in against the fake service: a 50 MB JSON file, a sheet of 200,001
// rows and a valid 15 MB backup (1,000 phrases) are chosen in the file
// dialog; for each it prints the time from the dialog closing to the first
// message and to the last one, and how long a click on the page took
// meanwhile (a click every 100 ms, from the press being sent to the release
// being handled; when the slowest was sent). A run is ended after its
// result or after --cap seconds.
// Goals: both refusals within 1 s; clicks within 200 ms during the 15 MB import.
//
// Needs the test build (scripts/build), a D-Bus session with a Secret Service
// and an X display with a window manager:
//   DISPLAY=:106 VELBROOK_E2E_BINARY=build/<x>/src/main/velbrook-e2e dbus-run-session -- sh -c \
//     'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null;
//      node --experimental-websocket bench/settings/import_limits.mjs [--cap 60]'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from '../../tests/e2e/harness.mjs'
import { answerFileDialog } from '../../tests/e2e/support/file-dialog.mjs'
import { signInWithTokens } from '../../tests/e2e/support/sign-in.mjs'
import { until, windowsOf } from '../../tests/e2e/support/chat.mjs'
import { startFakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { writeLargeBackup, writeLongSheet, writeOversizedJson } from '../../tests/fixtures/large-import/files.mjs'

const argument = (name, fallback) => {
  const index = process.argv.indexOf(`--${name}`)
  return index > 0 ? Number(process.argv[index + 1]) : fallback
}
const capMs = argument('cap', 60) * 1000
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const round1 = (value) => Math.round(value * 10) / 10
const quantile = (values, q) => {
  if (!values.length) return null
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
}

function writeFiles(folder) {
  return { big: writeOversizedJson(folder), many: writeLongSheet(folder), large: writeLargeBackup(folder) }
}

// Every toast text with the page's clock when it showed.
const RECORDER = `(() => {
  window.__benchToasts = []
  new MutationObserver(() => {
    const text = document.querySelector('[data-testid=toast-message]')?.textContent
    if (text && window.__benchToasts.at(-1)?.text !== text) window.__benchToasts.push({ text, at: Date.now() })
  }).observe(document.body, { subtree: true, childList: true, characterData: true })
})()`

const FINAL = /^(Import completed|The file|Import failed|JSON import failed|Excel file parsing failed)/

async function timedClick(host, point) {
  const start = performance.now()
  await host.send('Input.dispatchMouseEvent', {
    type: 'mousePressed',
    x: point.x,
    y: point.y,
    button: 'left',
    clickCount: 1,
  })
  await host.send('Input.dispatchMouseEvent', {
    type: 'mouseReleased',
    x: point.x,
    y: point.y,
    button: 'left',
    clickCount: 1,
  })
  return performance.now() - start
}

async function importOnce(host, mainWindow, file) {
  await host.evaluate('window.__benchToasts.length = 0')
  const point = await host.centerOf('[data-testid=settings-page] h2')
  await host.click('[data-testid=import]')
  await answerFileDialog(host, mainWindow, file)
  const chosenAt = Date.now()
  const clicks = []
  let toasts = []
  let slowestAt = null
  while (Date.now() - chosenAt < capMs) {
    const at = Date.now() - chosenAt
    const ms = await timedClick(host, point)
    if (!clicks.length || ms > Math.max(...clicks)) slowestAt = at
    clicks.push(ms)
    toasts = await host.evaluate('window.__benchToasts')
    if (toasts.some((t) => FINAL.test(t.text))) break
    await sleep(100)
  }
  const last = toasts.find((t) => FINAL.test(t.text)) ?? toasts.at(-1)
  return {
    firstMessageMs: toasts[0] ? toasts[0].at - chosenAt : null,
    firstMessage: toasts[0]?.text ?? null,
    resultMs: last && FINAL.test(last.text) ? last.at - chosenAt : null,
    result: last?.text ?? null,
    clicks: clicks.length,
    clickMedianMs: round1(quantile(clicks, 0.5)),
    clickP95Ms: round1(quantile(clicks, 0.95)),
    clickMaxMs: round1(Math.max(...clicks)),
    // When the slowest click was sent, from the dialog closing.
    slowestClickAtMs: slowestAt,
  }
}

const folder = mkdtempSync(path.join(tmpdir(), 'velbrook-import-bench-'))
const files = writeFiles(folder)
const service = await startFakeService()
const account = service.signIn({ email: 'limits-bench@example.test' })
const host = await startHost({ fakeService: service })
const results = {}
try {
  await signInWithTokens(host, account)
  await host.waitFor(`!!document.querySelector('[data-testid=logout]')`, { timeoutMs: 20000 })
  const mainWindow = await until(() => windowsOf(host.pid, 'Velbrook')[0], 15000, 'the main window')
  for (const [name, file] of Object.entries(files)) {
    await host.click('[data-testid=settings-button]')
    await host.waitFor(`!!document.querySelector('[data-testid=import]')`)
    await host.evaluate(RECORDER)
    results[name] = await importOnce(host, mainWindow, file)
    // Ends an import still running (a build without limits goes on for long).
    await host.send('Page.reload')
    await host.waitFor(`!!document.querySelector('[data-testid=settings-button]')`, { timeoutMs: 30000 })
  }
  console.log(JSON.stringify({ capMs, results }, null, 2))
} finally {
  await host.stop()
  await service.stop()
  rmSync(folder, { recursive: true, force: true })
}
