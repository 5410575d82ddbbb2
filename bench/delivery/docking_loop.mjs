// The docking loop's cost and speed in the real program: the page's own
// attachment and position steps (auto-attach on) with the test chat window
// attached and in front. Per round, CPU time of the host's process group
// (the host and its web engine processes) while nothing moves, then while
// the chat window is dragged (moved by a few pixels every 20 ms), and the
// follow latency: from a move of the chat window until the main window
// stands at its new right edge (read with xwininfo, a few ms per look).
// Beside it in the same run, the bare QWebChannel echo (bench/ipc) idle and
// answering the three calls of a 50 ms docking tick, the transport's own
// cost of a timer-driven loop. Rounds alternate host and echo; the summary
// is the median of the rounds. Both programs rest SETTLE_MS after start-up
// before the idle phase: for some 20 s after its load the web engine still
// collects garbage and compresses the page's scripts (measured: the host's
// renderer at 0.6 % of a core 6 s after the load, 0.25 % after 40 s), which
// is no cost of the docking.
//   DISPLAY=:N node --experimental-websocket bench/delivery/docking_loop.mjs [seconds, default 10] [rounds, default 7]
import { execFileSync, spawn } from 'node:child_process'
import path from 'node:path'
import { defaultBinary, startHost } from '../../tests/e2e/harness.mjs'
import {
  activate,
  bareDockingLoop,
  groupCpuSeconds,
  median,
  sleep,
  startChat,
  STOP_BARE_DOCKING_LOOP,
} from './common.mjs'

const SECONDS = Number(process.argv[2] || 10)
const ROUNDS = Number(process.argv[3] || 7)
const MOVES = 15 // latency samples per round
const SETTLE_MS = 20000
const hostBinary = defaultBinary()
const echoBinary = path.join(path.dirname(hostBinary), '..', '..', 'bench', 'bench_qwebchannel_echo')

const xdotool = (...args) => execFileSync('xdotool', args.map(String)).toString().trim()
const xOf = (id) =>
  Number(
    execFileSync('xwininfo', ['-id', String(id)])
      .toString()
      .match(/Absolute upper-left X:\s+(-?\d+)/)[1],
  )
const rightOf = (id) => {
  const out = execFileSync('xwininfo', ['-id', String(id)]).toString()
  const value = (label) => Number(out.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1])
  return value('Absolute upper-left X') + value('Width')
}

async function cpuOver(pgid, work) {
  const before = groupCpuSeconds(pgid)
  await work()
  return groupCpuSeconds(pgid) - before
}

// Moves the chat window back and forth by 4 px every 20 ms for SECONDS.
async function drag(chatId) {
  const end = Date.now() + SECONDS * 1000
  for (let step = 0; Date.now() < end; step++) {
    xdotool('windowmove', chatId, 100 + (step % 25) * 4, 60)
    await sleep(20)
  }
}

// The arrival times of a window's ConfigureNotify events, as xev reports them.
function configureTimes(id) {
  const child = spawn('xev', ['-id', String(id), '-event', 'structure'], { stdio: ['ignore', 'pipe', 'ignore'] })
  const times = []
  child.stdout.on('data', (d) => {
    const now = performance.now()
    for (const line of d.toString().split('\n')) if (line.startsWith('ConfigureNotify')) times.push(now)
  })
  return { times, stop: () => child.kill() }
}

// Milliseconds from each move of the chat window (its ConfigureNotify) until
// the main window moved after it, and whether it then stood at its new right edge.
async function followLatencies(chatId, mainId) {
  const chatEvents = configureTimes(chatId)
  const mainEvents = configureTimes(mainId)
  await sleep(500)
  const samples = []
  let misplaced = 0
  for (let i = 0; i < MOVES; i++) {
    const seenChat = chatEvents.times.length
    const seenMain = mainEvents.times.length
    xdotool('windowmove', chatId, 80 + (i % 2) * 60, 60)
    const start = performance.now()
    while (
      performance.now() - start < 3000 &&
      (chatEvents.times.length === seenChat || mainEvents.times.length === seenMain)
    )
      await sleep(1)
    if (chatEvents.times.length > seenChat && mainEvents.times.length > seenMain)
      samples.push(Math.round(mainEvents.times[seenMain] - chatEvents.times[seenChat]))
    else samples.push(3000)
    await sleep(300)
    if (Math.abs(xOf(mainId) - rightOf(chatId)) > 12) misplaced++
  }
  chatEvents.stop()
  mainEvents.stop()
  return { samples, misplaced }
}

async function measureHost(chat) {
  const host = await startHost({ binary: hostBinary })
  try {
    await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
    const mainId = Number(xdotool('search', '--onlyvisible', '--pid', host.pid, '--name', '^Velbrook$').split('\n')[0])
    activate(chat.id)
    // The page's own attachment step docks the main window beside it.
    for (let i = 0; i < 200 && Math.abs(xOf(mainId) - rightOf(chat.id)) > 12; i++) await sleep(50)
    activate(chat.id)
    await sleep(SETTLE_MS) // let start-up work settle
    const idle = await cpuOver(host.pid, () => sleep(SECONDS * 1000))
    const dragging = await cpuOver(host.pid, () => drag(chat.id))
    await sleep(500)
    const { samples, misplaced } = await followLatencies(chat.id, mainId)
    return { idle, dragging, latency: median(samples), worst: Math.max(...samples), misplaced }
  } finally {
    await host.stop()
  }
}

async function measureEcho() {
  const echo = await startHost({ binary: echoBinary, page: 'data:' })
  try {
    await sleep(SETTLE_MS)
    const idle = await cpuOver(echo.pid, () => sleep(SECONDS * 1000))
    await echo.evaluate(bareDockingLoop(1))
    const looping = await cpuOver(echo.pid, () => sleep(SECONDS * 1000))
    await echo.evaluate(STOP_BARE_DOCKING_LOOP)
    return { idle, looping }
  } finally {
    await echo.stop()
  }
}

const percent = (cpu) => ((100 * cpu) / SECONDS).toFixed(2)

console.log(`docking loop: ${SECONDS} s per phase, ${ROUNDS} rounds, ${MOVES} follow samples per round`)
console.log(`host: ${hostBinary}`)
console.log(`bare transport: ${echoBinary}`)
const chat = await startChat()
const rounds = []
try {
  xdotool('windowsize', '--sync', chat.id, 500, 620)
  for (let r = 0; r < ROUNDS; r++) {
    const host = await measureHost(chat)
    const echo = await measureEcho()
    rounds.push({ host, echo })
    console.log(
      `round ${r + 1}: host idle ${percent(host.idle)} %, dragging ${percent(host.dragging)} %, follow ` +
        `median ${host.latency} ms (worst ${host.worst} ms, ${host.misplaced} of ${MOVES} not at the edge after 300 ms); echo idle ${percent(echo.idle)} %, ` +
        `50 ms three-call loop ${percent(echo.looping)} % of one core`,
    )
  }
} finally {
  chat.stop()
}
const med = (pick) => median(rounds.map(pick))
console.log('median of the rounds:')
console.log(`  host docked, idle: ${percent(med((r) => r.host.idle))} % of one core (goal: under 0.5 %)`)
console.log(
  `  host docked, chat window dragged: ${percent(med((r) => r.host.dragging))} % of one core (goal: under 2 %)`,
)
console.log(
  `  follow latency: ${med((r) => r.host.latency)} ms (worst of all: ${Math.max(...rounds.map((r) => r.host.worst))} ms)`,
)
console.log(
  `  bare transport idle: ${percent(med((r) => r.echo.idle))} %, with a 50 ms three-call loop: ${percent(med((r) => r.echo.looping))} % of one core`,
)
