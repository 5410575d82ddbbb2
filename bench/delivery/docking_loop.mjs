// The docking loop's cost and speed in the real program: the page's own
// attachment and position steps (auto-attach on) with the test chat window
// attached and in front. Per round, CPU time of the host's process group
// (the host and its web engine processes) while nothing moves; then while
// the chat window is dragged by its title bar through the window manager,
// per move of the chat window that the host reported to the page; then the
// follow latency: from a move of the chat window until the main window
// stands at its new right edge (read with xwininfo, a few ms per look).
// Beside it in the same run, the bare QWebChannel echo (bench/ipc) idle and
// answering the calls the page made during the host's drag, replayed at the
// same moments: what those calls cost in the transport alone; then the same
// with the host's news sent to its page at their moments; then the same
// again with the echo moving its window as the host moves its main window.
// Only the last does the host's work per move but for the window watch, the
// page's store and the host's own command code. Rounds alternate host and
// echo; the summary is the
// median of the rounds. Both programs rest SETTLE_MS after start-up
// before the idle phase: for some 20 s after its load the web engine still
// collects garbage and compresses the page's scripts (measured: the host's
// renderer at 0.6 % of a core 6 s after the load, 0.25 % after 40 s), which
// is no cost of the docking.
//   DISPLAY=:N node --experimental-websocket bench/delivery/docking_loop.mjs [seconds, default 10] [rounds, default 7]
import { execFileSync, spawn } from 'node:child_process'
import { loadavg } from 'node:os'
import path from 'node:path'
import { defaultBinary, startHost } from '../../tests/e2e/harness.mjs'
import { frameOf } from '../../tests/e2e/support/chat.mjs'
import { activate, groupCpuSeconds, median, sleep, startChat } from './common.mjs'

const SECONDS = Number(process.argv[2] || 10)
const ROUNDS = Number(process.argv[3] || 7)
const MOVES = 15 // latency samples per round
const SETTLE_MS = 20000
// The host's news of what the window manager did (web/stores/chatWindow.ts).
const WINDOWS_CHANGED_EVENT = 'chat-window://changed'
const STEP_MS = 20 // the drag's pointer steps
const TAIL_MS = 300 // counted after the release: the last moves' work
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

// The page's calls and the host's news of the attached window's moves (with
// their payloads), as the page sees them from now on until STOP_RECORDING. The page's own store
// makes its calls through window.__velbrook_ipc.request, so a wrapper sees
// each one; the news come through onEvent like the store's.
const startRecording = (hwnd) => `(() => {
  const ipc = window.__velbrook_ipc;
  if (!window.__benchRecord) {
    const request = ipc.request.bind(ipc);
    ipc.request = (id, name, args) => {
      const rec = window.__benchRecord;
      if (rec.on) rec.calls.push({ at: performance.now() - rec.start, name, args });
      request(id, name, args);
    };
    ipc.onEvent((name, payload) => {
      const rec = window.__benchRecord;
      if (!rec.on || name !== ${JSON.stringify(WINDOWS_CHANGED_EVENT)}) return;
      let news = {};
      try { news = JSON.parse(payload); } catch {}
      rec.news.push({
        at: performance.now() - rec.start,
        payload,
        moved: (news.moved || []).includes(${hwnd}),
        front: !!news.front_changed,
      });
    });
  }
  window.__benchRecord = { on: true, start: performance.now(), calls: [], news: [] };
})()`
const STOP_RECORDING = '(window.__benchRecord.on = false, window.__benchRecord)'

// The title bar's middle, where a user takes hold of the window to drag it.
function titleBarOf(id) {
  const frame = frameOf(id)
  const top = Number(
    execFileSync('xprop', ['-id', String(id), '_NET_FRAME_EXTENTS'])
      .toString()
      .match(/=\s*\d+,\s*\d+,\s*(\d+)/)?.[1] ?? 0,
  )
  return { x: frame.x + Math.round(frame.width / 2), y: frame.y + Math.max(2, Math.round(top / 2)) }
}

// A drag by the title bar through the window manager, as a user does it: the
// pointer pressed on the title bar, moved back and forth over 100 px in steps
// of 4 px every STEP_MS for SECONDS, released. The window manager moves the
// frame on each step. Answers the number of steps.
async function dragByTitleBar(chatId) {
  const grip = titleBarOf(chatId)
  xdotool('mousemove', '--sync', grip.x, grip.y)
  xdotool('mousedown', 1)
  let steps = 0
  try {
    const end = Date.now() + SECONDS * 1000
    while (Date.now() < end) {
      steps++
      const phase = steps % 50 // 0..100 px and back; never twice the same point in a row
      xdotool('mousemove', '--sync', grip.x + 4 * (phase <= 25 ? phase : 50 - phase), grip.y)
      await sleep(STEP_MS)
    }
  } finally {
    xdotool('mouseup', 1)
  }
  return steps
}

// The page's recorded calls, to be sent again to the bare echo at the same
// moments once REPLAY runs, none waiting for an answer (the echo answers at
// once); and the host's recorded news, which the echo loads and then sends
// to the page at their moments, where a listener reads each one as the
// host's pages do (web/host/core.ts). Loaded apart from the start, so that
// the measured stretch does not hold the parsing of the lists.
const loadReplay = (calls, news) => `(async () => {
  const ipc = window.__velbrook_ipc;
  await ipc.ready;
  const calls = ${JSON.stringify(calls)};
  ipc.request('news-load', 'bench:news_load', ${JSON.stringify(
    JSON.stringify({ event: WINDOWS_CHANGED_EVENT, news: news.map(({ at, payload }) => ({ at, payload })) }),
  )});
  if (window.__benchNewsRead === undefined) {
    window.__benchNewsRead = 0;
    ipc.onEvent((name, payload) => {
      try { JSON.parse(payload); } catch {}
      window.__benchNewsRead++;
    });
  }
  window.__benchReplay = (withNews, follow) => {
    ipc.request('follow', 'bench:follow', JSON.stringify({ on: follow }));
    if (withNews) ipc.request('news-start', 'bench:news_start', '{}');
    const start = performance.now();
    let next = 0;
    const send = () => {
      const now = performance.now() - start;
      for (; next < calls.length && calls[next].at <= now; next++)
        ipc.request('replay-' + next, calls[next].name, calls[next].args);
      if (next < calls.length) setTimeout(send, calls[next].at - now);
    };
    send();
  };
})()`
const replay = (withNews, follow) => `window.__benchReplay(${withNews}, ${follow})`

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
    xdotool('windowmove', '--sync', chat.id, 100, 60)
    activate(chat.id)
    // The page's own attachment step docks the main window beside it.
    for (let i = 0; i < 200 && Math.abs(xOf(mainId) - rightOf(chat.id)) > 12; i++) await sleep(50)
    activate(chat.id)
    await sleep(SETTLE_MS) // let start-up work settle
    const idle = await cpuOver(host.pid, () => sleep(SECONDS * 1000))
    await host.evaluate(startRecording(chat.id))
    let steps = 0
    const dragStart = performance.now()
    const dragging = await cpuOver(host.pid, async () => {
      steps = await dragByTitleBar(chat.id)
      await sleep(TAIL_MS)
    })
    const dragMs = performance.now() - dragStart
    const record = await host.evaluate(STOP_RECORDING)
    const moves = record.news.filter((n) => n.moved && !n.front).length
    const callsByName = {}
    for (const c of record.calls) callsByName[c.name] = (callsByName[c.name] || 0) + 1
    const followed = Math.abs(xOf(mainId) - rightOf(chat.id)) <= 12
    await sleep(500)
    const { samples, misplaced } = await followLatencies(chat.id, mainId)
    return {
      idle,
      dragging,
      dragMs,
      steps,
      moves,
      news: record.news.length,
      newsRecord: record.news,
      calls: record.calls,
      callsByName,
      followed,
      latency: median(samples),
      worst: Math.max(...samples),
      misplaced,
    }
  } finally {
    await host.stop()
  }
}

// The bare echo (its view in a frameless window, as the host's main window
// holds its view) idle, then over as long as the host's drag took, three
// times: answering the host's recorded
// calls of the drag at the same moments; the same with the host's recorded
// news sent to the page at their moments; and the same again with the echo
// moving its window where each position call says, as the host moves its
// main window. The last does what the host does per move but for the
// window watch, the page's store and the host's own command code.
const ECHO_LABELS = {
  calls: 'answering the same calls',
  news: 'with the news',
  follow: 'with the news, moving its window',
}
const ECHO_STRETCHES = [
  { key: 'calls', news: false, follow: false },
  { key: 'news', news: true, follow: false },
  { key: 'follow', news: true, follow: true },
]
async function measureEcho(hostRound) {
  const echo = await startHost({ binary: echoBinary, args: ['--host-window'], page: 'data:' })
  try {
    await sleep(SETTLE_MS)
    const idle = await cpuOver(echo.pid, () => sleep(SECONDS * 1000))
    const cpu = {}
    for (const stretch of ECHO_STRETCHES) {
      await echo.evaluate(loadReplay(hostRound.calls, hostRound.newsRecord))
      await sleep(500)
      cpu[stretch.key] = await cpuOver(echo.pid, async () => {
        await echo.evaluate(replay(stretch.news, stretch.follow))
        await sleep(hostRound.dragMs)
      })
    }
    return { idle, ...cpu, newsRead: await echo.evaluate('window.__benchNewsRead') }
  } finally {
    await echo.stop()
  }
}

const percent = (cpu) => ((100 * cpu) / SECONDS).toFixed(2)
// CPU seconds as ms; /proc counts each process in clock ticks (10 ms here).
const ms = (cpu) => `${(1000 * cpu).toFixed(0)} ms`
const perMove = (cpu, moves) => (moves > 0 ? (1000 * cpu) / moves : NaN) // ms of CPU
const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')

console.log(
  `docking loop: ${SECONDS} s per phase, a title-bar drag step every ${STEP_MS} ms, ${ROUNDS} rounds, ` +
    `${MOVES} follow samples per round`,
)
console.log(`host: ${hostBinary}`)
console.log(`bare transport: ${echoBinary}`)
const chat = await startChat()
const rounds = []
try {
  xdotool('windowsize', '--sync', chat.id, 500, 620)
  for (let r = 0; r < ROUNDS; r++) {
    const loadBefore = load()
    const host = await measureHost(chat)
    const echo = await measureEcho(host)
    const hostPerMove = perMove(host.dragging, host.moves)
    const ratios = Object.fromEntries(
      ECHO_STRETCHES.map(({ key }) => [key, hostPerMove / perMove(echo[key], host.moves)]),
    )
    rounds.push({ host, echo, ratios })
    const calls = Object.entries(host.callsByName)
      .map(([name, n]) => `${name} ${(n / Math.max(1, host.moves)).toFixed(2)}`)
      .join(', ')
    console.log(
      `round ${r + 1} (load ${loadBefore} before, ${load()} after): host idle ${percent(host.idle)} % of one core; ` +
        `drag: ${host.steps} pointer steps, ${host.moves} moves reported (${host.news} news), ` +
        `calls per move: ${calls || 'none'}; main window ${host.followed ? 'at' : 'NOT at'} the edge after the drag`,
    )
    console.log(
      `         CPU per move: host ${hostPerMove.toFixed(3)} ms (CPU ${ms(host.dragging)} over ${host.dragMs.toFixed(0)} ms); ` +
        `bare echo ${ECHO_STRETCHES.map(({ key }) => `${ECHO_LABELS[key]} ${perMove(echo[key], host.moves).toFixed(3)} ms (${ms(echo[key])}, ratio ${ratios[key].toFixed(2)})`).join('; ')}`,
    )
    console.log(
      `         echo idle ${percent(echo.idle)} %, ${echo.newsRead} news read; follow median ${host.latency} ms ` +
        `(worst ${host.worst} ms, ${host.misplaced} of ${MOVES} not at the edge after 300 ms)`,
    )
  }
} finally {
  chat.stop()
}
const med = (pick) => median(rounds.map(pick))
console.log(`median of the rounds (load now ${load()}):`)
console.log(`  host docked, idle: ${percent(med((r) => r.host.idle))} % of one core (goal: under 0.5 %)`)
console.log(
  `  dragged by the title bar, CPU per reported move: host ${med((r) => perMove(r.host.dragging, r.host.moves)).toFixed(3)} ms`,
)
for (const { key } of ECHO_STRETCHES)
  console.log(
    `  bare echo ${ECHO_LABELS[key]}: ${med((r) => perMove(r.echo[key], r.host.moves)).toFixed(3)} ms, ` +
      `ratio ${med((r) => r.ratios[key]).toFixed(2)}${key === 'follow' ? ' (goal: at most 1.3)' : ''}`,
  )
console.log(
  `  follow latency: ${med((r) => r.host.latency)} ms (worst of all: ${Math.max(...rounds.map((r) => r.host.worst))} ms)`,
)
console.log(`  bare transport idle: ${percent(med((r) => r.echo.idle))} % of one core`)
