// The quit's end-to-end kit: the program on a fresh home, the boxes it can
// show, and the display server ending under it. Shared by the quit tests and
// the display-gone tests, which run in files of their own so that each file
// stays well inside the runner's time bound.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { readFileSync, rmSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { makeHome, startHost } from '../harness.mjs'
import { windowsOf } from './chat.mjs'
import { signInByEmail, useFakeService } from './fake-service.mjs'
import { mainWindow, until } from './shell.mjs'
import { textOf } from './page-expressions.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// From the quit to the end of the process: the program's own bound is 2 s.
export const QUIT_WAIT_MS = 2500
// How long a quit waits for the pages' work (a token refresh on its way)
// before its bound counts; App::kQuitWorkWait.
export const WORK_WAIT_MS = 2000
export const AUTO_ATTACH = '[data-testid=auto-attach-button]'
export const autoAttachPressed = `document.querySelector('${AUTO_ATTACH}')?.getAttribute('aria-pressed')`
export const STATE_FILE = ['.config', 'tw.kestrune.velbrook', '.window-state.json']
export const FAULTS = [
  /AddressSanitizer/,
  /runtime error:/,
  /terminate called/,
  /Segmentation fault/,
  /Aborted/,
  /invalid pointer/,
  /double free/,
]

// A fresh home and the hosts started on it; one hook stops the hosts and
// then removes the home (a home removed under a running host fails).
export function onFreshHome(t) {
  const home = makeHome()
  const hosts = []
  t.after(async () => {
    for (const host of hosts.reverse()) await host.stop()
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })
  return {
    home,
    start: async (options = {}) => {
      const host = await startHost({ home, ...options })
      hosts.push(host)
      return host
    },
  }
}

// The page has run its start-up: the stored switches are applied.
export const pageStarted = (host) => host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 30000 })

// Every box the program shows: the dialog service's three message boxes, its
// two file dialogs, and the boxes a file dialog shows itself, which run an
// event loop of their own inside the dialog's. Each `open` resolves once its
// box is on screen; the page's request stays unanswered until then.
export const xdotool = (...args) =>
  execFileSync('xdotool', args.map(String), { encoding: 'utf8', timeout: 60000 }).trim()
const boxesOf = (host, main) => windowsOf(host.pid, 'Velbrook').filter((id) => id !== Number(main))
export async function showBox(host, main, name, args) {
  host.invoke(`plugin:dialog|${name}`, args, { timeoutMs: 60000 }).catch(() => {})
  return until(`${name} box`, () => boxesOf(host, main)[0])
}
// Types a name into the file dialog and presses Return; the dialog answers with a box of its own.
async function answerWith(host, main, dialog, file) {
  xdotool('windowactivate', '--sync', dialog)
  xdotool('key', '--clearmodifiers', 'ctrl+a')
  xdotool('type', '--delay', '5', file)
  xdotool('key', '--clearmodifiers', 'Return')
  return until("the file dialog's own box", () => boxesOf(host, main).find((id) => id !== dialog))
}
export const BOXES = [
  { name: 'a message box', open: (host, main) => showBox(host, main, 'message', { message: 'Saved.' }) },
  { name: 'a yes/no question', open: (host, main) => showBox(host, main, 'ask', { message: 'Delete it?' }) },
  {
    name: 'a confirmation',
    open: (host, main) => showBox(host, main, 'confirm', { message: 'Go on?', kind: 'warning' }),
  },
  { name: 'the open-file dialog', open: (host, main) => showBox(host, main, 'open', {}) },
  { name: 'the save-file dialog', open: (host, main) => showBox(host, main, 'save', {}) },
  {
    name: "the save dialog's replace question",
    open: async (host, main) => {
      const existing = path.join(host.home, 'library.json')
      writeFileSync(existing, '{}')
      const dialog = await showBox(host, main, 'save', { default_path: existing })
      return answerWith(host, main, dialog, existing)
    },
  },
  {
    name: "the open dialog's file-not-found box",
    open: async (host, main) => {
      const dialog = await showBox(host, main, 'open', {})
      return answerWith(host, main, dialog, path.join(host.home, 'no such file.json'))
    },
  },
]

// An X server that takes connections from this process, on a number picked
// at random from a range that no other display here uses. Xvfb's own choice
// (the lowest free number) is the number another server has just given up,
// and with servers ending in other network namespaces at that moment a new
// one was left without the socket its clients connect to (measured: "server
// already running" while its number was reported free, and openbox unable to
// open the display). A number in use makes the server end; another is tried.
async function startServer() {
  for (let attempt = 1; ; attempt++) {
    const number = 200 + Math.floor(Math.random() * 800)
    // -noreset: the check's client leaving would otherwise reset the server,
    // and a client connecting during the reset (openbox) is turned away.
    const server = spawn('Xvfb', [`:${number}`, '-screen', '0', '1280x900x24', '-nolisten', 'tcp', '-noreset'], {
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    let log = ''
    server.stderr.on('data', (d) => (log += d))
    const ended = new Promise((resolve) => server.on('exit', resolve))
    const up = await until(
      `Xvfb :${number}`,
      () => server.exitCode !== null || (holdsLock(number, server.pid) && takesConnections(number)),
      30000,
    ).catch(() => false)
    if (up && server.exitCode === null) return { server, ended, number, serverLog: () => log }
    server.kill('SIGTERM')
    await ended
    if (attempt === 5) throw new Error(`no X server of this test's own took connections; the last said: ${log}`)
  }
}

// The server writes its process id into the number's lock file once it has the number.
function holdsLock(number, pid) {
  try {
    return readFileSync(`/tmp/.X${number}-lock`, 'utf8').trim() === String(pid)
  } catch {
    return false
  }
}

function takesConnections(number) {
  try {
    execFileSync('xdotool', ['getdisplaygeometry'], {
      env: { ...process.env, DISPLAY: `:${number}` },
      stdio: 'ignore',
      timeout: 10000,
    })
    return true
  } catch {
    return false
  }
}

// An X server of the test's own, with a window manager (a file dialog is
// activated through it), which the test ends. While it runs it is this
// process's DISPLAY, so that the host and every xdotool call use it; the
// test's display is back once it has ended.
export async function useOwnDisplay(t) {
  const { server, ended, number, serverLog } = await startServer()
  const testDisplay = process.env.DISPLAY
  process.env.DISPLAY = `:${number}`
  // openbox writes its messages to standard output.
  let manager
  let managerLog = ''
  const startManager = () => {
    manager = spawn('openbox', [], { stdio: ['ignore', 'pipe', 'pipe'] })
    manager.stdout.on('data', (d) => (managerLog += d))
    manager.stderr.on('data', (d) => (managerLog += d))
    return new Promise((resolve) => manager.on('exit', resolve))
  }
  const stop = async () => {
    if (server.exitCode === null && server.signalCode === null) server.kill('SIGTERM')
    await ended
    manager.kill('SIGTERM')
    process.env.DISPLAY = testDisplay
  }
  t.after(stop)
  // Up once it has set the desktops on the root window (a first start on a
  // busy machine is slow). An openbox that has ended is never up; one that
  // could not open a display a client had just reached (seen twice in about
  // a hundred cases on a busy machine, cause not found) is started again.
  const managerUp = () => {
    try {
      return xdotool('get_desktop') !== ''
    } catch {
      return false
    }
  }
  for (let attempt = 1; ; attempt++) {
    const managerEnded = startManager()
    const failure = await Promise.race([
      until('the window manager', managerUp, 60000).then(
        () => null,
        (e) => e.message,
      ),
      managerEnded.then((code) => `openbox ended with ${code}`),
    ])
    if (!failure) break
    const serverUp = server.exitCode === null && server.signalCode === null
    if (attempt < 3 && serverUp && failure.startsWith('openbox ended') && takesConnections(number)) continue
    throw new Error(
      `${failure}; openbox: ${managerLog || 'no output'}; Xvfb :${number} ${serverUp ? 'running' : 'ended'}: ${serverLog()}`,
    )
  }
  return { stop }
}

// The display ending a few ms after a change (`ms`), with nothing else
// open, right after a sign-in (`signIn`) or with a box open (`box`). The program paints nothing over the broken connection,
// lets go of the boxes before their windows go, saves and ends with 0 in
// order, before its bound; the next start (on the test's display) has the
// change, and the sign-in.
// What a failed end is told by: the quit's own lines, the X connection's and
// anything that names an error, without the web engine's start-up banner.
const quitLines = (log) =>
  log
    .split('\n')
    .filter((line) => /quit:|X connection|X11|broke|error|fatal|abort|exit/i.test(line))
    .slice(-40)
    .join('\n')

export const DISPLAY_END_MS = [50, 100, 300]
const QUIT_BEGUN = /quit: the display has gone/
// How long the program may take to hear that the display has gone: a bound
// for a program that never hears it, not a measure of its speed.
const HEAR_WAIT_MS = 10000
export const FIVE_RUNS = [1, 2, 3, 4, 5]
const SIGNED_IN_AS = (name) => `${textOf('[data-testid=display-name]')} === ${JSON.stringify(name)}`

export function displayEndTests(cases) {
  for (const { ms, run, signIn, box } of cases) {
    const what = signIn ? ' right after a sign-in' : box ? ` with ${box.name} open` : ''
    const name = `the display ending ${ms} ms after a change${what}${run ? ` (${run} of 5)` : ''}`
    test(`${name}: the program saves in order, ends with 0 and keeps the change`, async (t) => {
      const { service } = await useFakeService(t)
      const { start } = onFreshHome(t)
      const account = { email: `gone-${Date.now()}@example.test`, password: 'Pw-gone-5ecret', display_name: 'Dee Gone' }
      service.signIn(account)
      const own = await useOwnDisplay(t)
      const first = await start({ fakeService: service })
      await pageStarted(first)
      if (signIn) await signInByEmail(first, account, { signedIn: SIGNED_IN_AS('Dee Gone') })
      if (box) await box.open(first, await until('main window', () => mainWindow(first.pid)))
      await first.click(AUTO_ATTACH)
      assert.equal(await first.evaluate(autoAttachPressed), 'false')
      await sleep(ms)
      await own.stop()
      // The program's bound counts from its quit, which begins once its main
      // thread hears that the connection has broken: on two busy cores that
      // came up to 0.9 s after the server had ended, time the bound does not
      // cover. The wait for the end counts from there.
      const said = () => first.stderr() + first.stdout()
      await until('the quit after the display has gone', () => QUIT_BEGUN.test(said()), HEAR_WAIT_MS).catch((e) => {
        throw new Error(`${e.message}; the program said:\n${quitLines(said())}`)
      })
      const code = await first.waitForProcessExit(QUIT_WAIT_MS).catch((e) => {
        throw new Error(`${e.message} of its quit; the program said:\n${quitLines(said())}`)
      })
      const log = said()
      assert.equal(code, 0, `ended with ${code} ${first.exitSignal() ?? ''}; the program said:\n${quitLines(log)}`)
      for (const fault of FAULTS) assert.doesNotMatch(log, fault)
      assert.match(log, /quit: finished in order/)
      assert.doesNotMatch(log, /not finished within/, 'the quit ended in order, not by its bound')
      await first.stop()

      const second = await start({ fakeService: service })
      await pageStarted(second)
      assert.equal(await second.evaluate(autoAttachPressed), 'false', 'the switch stays off after the restart')
      if (signIn) await second.waitFor(SIGNED_IN_AS('Dee Gone'), { timeoutMs: 20000 })
    })
  }
}
