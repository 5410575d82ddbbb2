// Delivery soak: chat windows opened and closed one after another, each
// attached by the page's own poll and sent phrases by double-clicks on the
// rendered phrase list, for [minutes] (default 10). A delivery is received
// exactly when the chat window's next "sent" line is the phrase's text. The
// chat window is a GTK 3 program (bench/delivery/gtk_chat.c, built here with
// the system's C compiler) under the image name Telegram.exe; without the GTK
// run-time library it is the Qt test chat window.
// Prints attempted / received exactly / failed, every fault, and the host
// process's memory (PSS, RSS), threads and open files after each window.
//
//   DISPLAY=:N VELBROOK_E2E_BINARY=build/<dir>/src/main/velbrook-e2e \
//     node --experimental-websocket bench/delivery/soak.mjs [minutes] [--per-window 33]
import { execFileSync, spawn } from 'node:child_process'
import { chmodSync, copyFileSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import { loadavg, tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startHost } from '../../tests/e2e/harness.mjs'
import { signInWithTokens } from '../../tests/e2e/support/sign-in.mjs'
import { activate, frameOf, until, windowsOf } from '../../tests/e2e/support/chat.mjs'
import { startFakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { numberArgument } from '../common.mjs'
import { sleep } from './common.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const minutes = /^\d+(\.\d+)?$/.test(process.argv[2] ?? '') ? Number(process.argv[2]) : 10
const PER_WINDOW = numberArgument('per-window', 33)
const PHRASES = 20
const SENT_TIMEOUT_MS = 5000
const LIBS = '/usr/lib/x86_64-linux-gnu'

const work = mkdtempSync(path.join(tmpdir(), 'velbrook-soak-'))

// The chat program: the GTK window when it can be built, else the Qt one.
function chatProgram() {
  const gtk = ['libgtk-3.so.0', 'libgdk-3.so.0', 'libgobject-2.0.so.0', 'libglib-2.0.so.0'].map((l) =>
    path.join(LIBS, l),
  )
  if (gtk.every((l) => existsSync(l))) {
    const out = path.join(work, 'gtk_chat')
    execFileSync('cc', ['-O1', '-o', out, path.join(here, 'gtk_chat.c'), ...gtk])
    return { binary: out, kind: 'GTK 3' }
  }
  const qt = path.join(
    path.dirname(process.env.VELBROOK_E2E_BINARY || ''),
    '..',
    '..',
    'tests',
    'fixtures',
    'delivery',
    'velbrook_test_chat',
  )
  return { binary: process.env.VELBROOK_TEST_CHAT || qt, kind: 'Qt (no GTK 3 run-time library)' }
}

async function openChat(program, n) {
  const dir = path.join(work, `chat-${n}`)
  execFileSync('mkdir', ['-p', dir])
  const image = path.join(dir, 'Telegram.exe')
  copyFileSync(program.binary, image)
  chmodSync(image, 0o755)
  const child = spawn(image, [`Soak chat ${n}`], {
    stdio: ['ignore', 'pipe', 'ignore'],
    env: { ...process.env, GDK_BACKEND: 'x11' },
  })
  const chat = { child, out: '', exited: false }
  child.stdout.on('data', (d) => (chat.out += d))
  child.on('exit', () => (chat.exited = true))
  chat.id = Number((await until(() => chat.out.match(/ready (\d+)/), 10000, 'chat window ready'))[1])
  chat.close = async () => {
    child.kill()
    while (!chat.exited) await sleep(20)
    rmSync(dir, { recursive: true, force: true })
  }
  return chat
}

// The host process alone (not its web engine helpers).
function hostFigures(pid) {
  const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
  const kb = (field) => Number(rollup.match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'))[1])
  const threads = Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/^Threads:\s+(\d+)/m)[1])
  return { pssMiB: kb('Pss') / 1024, rssMiB: kb('Rss') / 1024, threads, files: readdirSync(`/proc/${pid}/fd`).length }
}

const service = await startFakeService()
const account = service.signIn({ email: 'soak@example.test', display_name: 'Soak User' })
const phraseIds = []
service.library.seed(account.user.id, {
  groups: [{ id: 'soak-g1', name: 'Soak', sort_order: 1 }],
  phrases: Array.from({ length: PHRASES }, (_, i) => {
    phraseIds.push(`soak-p${i + 1}`)
    return {
      id: `soak-p${i + 1}`,
      group_id: 'soak-g1',
      sort_order: i + 1,
      text: `Soak phrase ${i + 1} with some words`,
    }
  }),
})
const textOf = (i) => `Soak phrase ${i + 1} with some words`

const program = chatProgram()
const host = await startHost({ fakeService: service })
const counts = { attempted: 0, exact: 0, failed: 0 }
const faults = []
const series = []
const started = Date.now()
try {
  await signInWithTokens(host, account)
  await host.waitFor(`!!document.querySelector('[data-phrase-id="${phraseIds[PHRASES - 1]}"]')`, { timeoutMs: 30000 })
  const main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 10000, 'main window shown')
  series.push({ window: 0, ...hostFigures(host.pid), load: loadavg()[0] })
  console.log(`soak: ${minutes} min, ${PER_WINDOW} deliveries per chat window, chat program ${program.kind}`)

  for (let n = 1; Date.now() - started < minutes * 60000; n++) {
    const chat = await openChat(program, n)
    activate(chat.id)
    // The page's poll attaches it: the main window moves to its right edge.
    await until(
      () => frameOf(main).x === frameOf(chat.id).x + frameOf(chat.id).width,
      10000,
      'attached to the chat window',
    )
    for (let k = 0; k < PER_WINDOW && Date.now() - started < minutes * 60000; k++) {
      const i = counts.attempted % PHRASES
      const from = chat.out.length
      counts.attempted++
      await host.dblclick(`[data-phrase-id="${phraseIds[i]}"] [data-testid=text]`)
      let line = null
      const deadline = Date.now() + SENT_TIMEOUT_MS
      while (Date.now() < deadline && !(line = chat.out.slice(from).match(/^sent (.*)$/m))) await sleep(10)
      if (line && line[1] === textOf(i)) counts.exact++
      else {
        counts.failed++
        faults.push({ window: n, delivery: counts.attempted, expected: textOf(i), got: line ? line[1] : null })
      }
      // What arrives after the first line (a text pasted twice, a late paste) is a fault too.
      await sleep(50)
      const extra = chat.out
        .slice(from)
        .split('\n')
        .filter((l) => l.startsWith('sent ')).length
      if (extra > 1) faults.push({ window: n, delivery: counts.attempted, extraSentLines: extra - 1 })
    }
    await chat.close()
    series.push({ window: n, ...hostFigures(host.pid), load: loadavg()[0] })
    const s = series.at(-1)
    console.log(
      `  window ${n}: ${counts.attempted} attempted, ${counts.exact} exact; host PSS ${s.pssMiB.toFixed(1)} MiB, ` +
        `RSS ${s.rssMiB.toFixed(1)} MiB, ${s.threads} threads, ${s.files} open files; load ${s.load.toFixed(1)}`,
    )
  }
} finally {
  await host.stop()
  await service.stop()
  rmSync(work, { recursive: true, force: true })
}
const unfetched = (host.stdout().match(/did not fetch the pasted content/g) || []).length
console.log(
  JSON.stringify(
    {
      minutes,
      chatProgram: program.kind,
      attempted: counts.attempted,
      receivedExactly: counts.exact,
      failed: counts.failed,
      faults,
      unfetchedPasteLogLines: unfetched,
      series: series.map((s) => ({
        ...s,
        pssMiB: +s.pssMiB.toFixed(1),
        rssMiB: +s.rssMiB.toFixed(1),
        load: +s.load.toFixed(1),
      })),
    },
    null,
    2,
  ),
)
