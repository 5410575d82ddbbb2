// Every way out of the program keeps what the user just did: a setting
// changed in the page 100 ms before the tray's Quit, a signal or the window's
// close is there after a restart, and so is a sign-in 500 ms before a quit.
// Each way ends with exit code 0 within 2.5 s of the quit; a second signal
// during a quit, a signal during start-up and a read-only home change none
// of that (the display server ending under the program: display-gone*.test.mjs).
//
// Needs DISPLAY with a window manager, xdotool, cc (the tray helper) and a
// D-Bus session with an unlocked keyring (the sign-in).
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { defaultBinary, runHostToExit } from './harness.mjs'
import { signInByEmail, useFakeService } from './support/fake-service.mjs'
import {
  AUTO_ATTACH,
  BOXES,
  FAULTS,
  QUIT_WAIT_MS,
  STATE_FILE,
  WORK_WAIT_MS,
  autoAttachPressed,
  onFreshHome,
  pageStarted,
  showBox,
} from './support/quit-kit.mjs'
import { exists, textOf } from './support/page-expressions.mjs'
import {
  MENU_QUIT,
  buildShellHelper,
  chooseTrayItem,
  closeWindow,
  mainWindow,
  openTrayMenuAt,
  startTray,
  until,
} from './support/shell.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

let helper
before(() => {
  helper = buildShellHelper()
})
after(() => helper?.remove())

const signal = (name) => ({ quit: ({ host }) => process.kill(host.pid, name) })
const WAYS = [
  {
    name: "the tray's Quit",
    tray: true,
    // The menu is open before the change, so that only the Return lies between them.
    prepare: ({ icon }) => openTrayMenuAt(icon, MENU_QUIT),
    quit: () => chooseTrayItem(),
  },
  { name: 'SIGTERM', ...signal('SIGTERM') },
  { name: 'SIGINT', ...signal('SIGINT') },
  { name: 'SIGHUP', ...signal('SIGHUP') },
  { name: 'closing the window', quit: ({ main }) => closeWindow(helper.path, main) },
]

for (const way of WAYS) {
  test(`a setting changed 100 ms before ${way.name} is kept, and the program ends with 0`, async (t) => {
    const tray = way.tray ? await startTray(helper.path) : null
    t.after(() => tray?.stop())
    const { start } = onFreshHome(t)
    const first = await start()
    const icon = await tray?.icon()
    const main = await until('main window', () => mainWindow(first.pid))
    await pageStarted(first)
    assert.equal(await first.evaluate(autoAttachPressed), 'true')

    await way.prepare?.({ icon })
    await first.click(AUTO_ATTACH)
    assert.equal(await first.evaluate(autoAttachPressed), 'false')
    await sleep(100)
    way.quit({ host: first, main })
    assert.equal(await first.waitForProcessExit(QUIT_WAIT_MS), 0, first.stderr())
    for (const fault of FAULTS) assert.doesNotMatch(first.stderr(), fault)
    await first.stop()

    const second = await start()
    await pageStarted(second)
    assert.equal(await second.evaluate(autoAttachPressed), 'false', 'the switch stays off after the restart')
  })
}

test('a sign-in 500 ms before a quit is still there after the restart', async (t) => {
  const { service } = await useFakeService(t)
  const { start } = onFreshHome(t)
  const account = { email: `quit-${Date.now()}@example.test`, password: 'Pw-quit-5ecret', display_name: 'Quinn Quit' }
  service.signIn(account)

  const first = await start({ fakeService: service })
  await first.waitFor(exists('[data-testid=login]'), { timeoutMs: 30000 })
  await signInByEmail(first, account, { signedIn: `${textOf('[data-testid=display-name]')} === 'Quinn Quit'` })

  await sleep(500)
  process.kill(first.pid, 'SIGTERM')
  assert.equal(await first.waitForProcessExit(QUIT_WAIT_MS), 0, first.stderr())
  await first.stop()

  const second = await start({ fakeService: service })
  await second.waitFor(`${textOf('[data-testid=display-name]')} === 'Quinn Quit'`, { timeoutMs: 20000 })
  assert.equal(await second.evaluate(exists('[data-testid=login]')), false, 'no Login button: signed in')
})

// The service replaces the refresh token each time it answers a refresh, so
// the old one is worth nothing from then on. A chain of starts on one home,
// each ended by SIGTERM at its own moment around its start-up refresh (held
// at the service until the test lets it go): while the request is under
// way, or right after the answer, with and without a message box open. Each
// next start must present the token the service issued last.
const REFRESH_MOMENTS = [
  { at: 'start' },
  { at: 'start', box: true },
  ...[0, 100, 300].map((ms, i) => ({ at: 'request', ms, box: i % 2 === 1 })),
  ...[0, 1, 2, 4, 7, 10, 15, 25, 40, 60, 100, 150, 250, 500, 1000].map((ms, i) => ({
    at: 'answer',
    ms,
    box: i % 2 === 0,
  })),
]

// The next refresh request at the service, held until `answer()` (or for
// `heldMs` after it arrived); notes whether the token it presents is the one
// the service issued last.
function holdNextRefresh(service, { heldMs } = {}) {
  let answer
  const released = new Promise((resolve) => (answer = resolve))
  const hold = { answer, arrived: false, valid: null }
  // The service awaits `until` as the request arrives, before it reads the token.
  const until = {
    then: (resolve) => {
      const token = service.requestsTo('POST', '/auth/refresh').at(-1).body.refresh_token
      hold.valid = service.accounts.refreshTokens.has(token)
      hold.arrived = true
      if (heldMs !== undefined) setTimeout(answer, heldMs)
      released.then(resolve)
    },
  }
  service.clearFaults() // an earlier hold whose request never came
  service.addFault({ method: 'POST', path: '/auth/refresh', until })
  return hold
}
const arrival = async (hold, timeoutMs = 30000) => {
  const deadline = Date.now() + timeoutMs
  while (!hold.arrived) {
    if (Date.now() > deadline) throw new Error('the refresh request did not come')
    await sleep(5)
  }
}

test('SIGTERM at 20 moments around the start-up refresh: every next start is let in', async (t) => {
  const { service } = await useFakeService(t)
  const { start } = onFreshHome(t)
  const account = { email: `rotate-${Date.now()}@example.test`, password: 'Pw-rotate-5ecret', display_name: 'Rota' }
  service.signIn(account)
  const signedIn = `${textOf('[data-testid=display-name]')} === 'Rota'`
  const first = await start({ fakeService: service })
  await signInByEmail(first, account, { signedIn })
  process.kill(first.pid, 'SIGTERM')
  assert.equal(await first.waitForProcessExit(QUIT_WAIT_MS), 0, first.stderr())
  await first.stop()

  let letIn = 0
  for (const [index, moment] of REFRESH_MOMENTS.entries()) {
    const label = `start ${index + 1} (${JSON.stringify(moment)})`
    const refresh = holdNextRefresh(service)
    const host = await start({ fakeService: service })
    if (moment.box)
      await showBox(host, await until('main window', () => mainWindow(host.pid)), 'message', { message: 'Saved.' })
    if (moment.at === 'start') {
      process.kill(host.pid, 'SIGTERM')
      refresh.answer()
    } else {
      await arrival(refresh)
      if (moment.at === 'request') {
        process.kill(host.pid, 'SIGTERM')
        await sleep(moment.ms)
        refresh.answer()
      } else {
        refresh.answer()
        await sleep(moment.ms)
        process.kill(host.pid, 'SIGTERM')
      }
    }
    assert.equal(await host.waitForProcessExit(QUIT_WAIT_MS), 0, `${label}: ${host.stderr()}`)
    for (const fault of FAULTS) assert.doesNotMatch(host.stderr(), fault, label)
    assert.doesNotMatch(host.stdout() + host.stderr(), /not finished within|gave up after waiting/, label)
    await host.stop()
    if (refresh.arrived) assert.equal(refresh.valid, true, `${label}: presents the token the service issued last`)
    if (refresh.arrived) letIn += 1
  }

  const refresh = holdNextRefresh(service)
  const last = await start({ fakeService: service })
  await arrival(refresh)
  refresh.answer()
  assert.equal(refresh.valid, true, 'the start after the last SIGTERM presents the token the service issued last')
  await last.waitFor(signedIn, { timeoutMs: 20000 })
  assert.equal(await last.evaluate(exists('[data-testid=login]')), false, 'no Login button: signed in')
  assert.ok(
    letIn >= REFRESH_MOMENTS.length - 2,
    `${letIn} starts refreshed; only the two first moments may come before it`,
  )
})

// A refresh whose answer the service holds for 1.5 s, and a SIGTERM 300 ms
// after the page is up: the quit waits for the answer and stores the new
// refresh token, so that every next start presents the token the service
// issued last and is signed in.
test('SIGTERM 300 ms after the page is up, the start-up refresh held 1.5 s: signed in at the next start, 10 of 10', async (t) => {
  const ROUNDS = 10
  const { service } = await useFakeService(t)
  const { start } = onFreshHome(t)
  const account = { email: `slow-${Date.now()}@example.test`, password: 'Pw-slow-5ecret', display_name: 'Slowe' }
  service.signIn(account)
  const signedIn = `${textOf('[data-testid=display-name]')} === 'Slowe'`
  const first = await start({ fakeService: service })
  await signInByEmail(first, account, { signedIn })
  process.kill(first.pid, 'SIGTERM')
  assert.equal(await first.waitForProcessExit(QUIT_WAIT_MS), 0, first.stderr())
  await first.stop()

  const presented = []
  let heldAtQuit = 0
  for (let round = 1; round <= ROUNDS; round++) {
    const refresh = holdNextRefresh(service, { heldMs: 1500 })
    const host = await start({ fakeService: service })
    await sleep(300)
    if (refresh.arrived) heldAtQuit += 1
    process.kill(host.pid, 'SIGTERM')
    assert.equal(await host.waitForProcessExit(WORK_WAIT_MS + QUIT_WAIT_MS), 0, `round ${round}: ${host.stderr()}`)
    const log = host.stdout() + host.stderr()
    assert.doesNotMatch(log, /not finished within|gave up after waiting/, `round ${round}`)
    for (const fault of FAULTS) assert.doesNotMatch(host.stderr(), fault, `round ${round}`)
    await host.stop()
    if (refresh.arrived) presented.push(refresh.valid)
  }

  const refresh = holdNextRefresh(service)
  const last = await start({ fakeService: service })
  await arrival(refresh)
  refresh.answer()
  presented.push(refresh.valid)
  await last.waitFor(signedIn, { timeoutMs: 20000 })
  assert.equal(await last.evaluate(exists('[data-testid=login]')), false, 'no Login button: signed in')
  // Each start after a round presents the token that round's refresh brought.
  assert.deepEqual(presented, Array(presented.length).fill(true), 'every start presents the token issued last')
  assert.ok(heldAtQuit >= ROUNDS - 2, `the quit came while the refresh was held in ${heldAtQuit} of ${ROUNDS} rounds`)
})

// The credential store of this session: the keyring daemon on our own D-Bus.
function ourKeyringDaemon() {
  const bus = process.env.DBUS_SESSION_BUS_ADDRESS
  if (!bus) return null
  const pids = execFileSync('pgrep', ['-x', 'gnome-keyring-d'], { encoding: 'utf8' }).split('\n').filter(Boolean)
  return (
    pids.map(Number).find((pid) => {
      try {
        return readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`DBUS_SESSION_BUS_ADDRESS=${bus}`)
      } catch {
        return false
      }
    }) ?? null
  )
}

test('a credential store that never answers: the quit ends within its bound and logs what it could not store', async (t) => {
  const daemon = ourKeyringDaemon()
  if (!daemon) {
    t.skip('no keyring daemon of this session found')
    return
  }
  t.after(() => process.kill(daemon, 'SIGCONT'))
  const { service } = await useFakeService(t)
  const { start } = onFreshHome(t)
  const account = { email: `stuck-${Date.now()}@example.test`, password: 'Pw-stuck-5ecret', display_name: 'Stuck' }
  service.signIn(account)
  const first = await start({ fakeService: service })
  await signInByEmail(first, account, { signedIn: `${textOf('[data-testid=display-name]')} === 'Stuck'` })
  process.kill(first.pid, 'SIGTERM')
  assert.equal(await first.waitForProcessExit(QUIT_WAIT_MS), 0, first.stderr())
  await first.stop()

  // The refresh is answered while the store is stopped: the new token cannot be stored.
  const refresh = holdNextRefresh(service)
  const host = await start({ fakeService: service })
  await arrival(refresh)
  process.kill(daemon, 'SIGSTOP')
  refresh.answer()
  await sleep(200)
  const quitAt = Date.now()
  process.kill(host.pid, 'SIGTERM')
  assert.equal(await host.waitForProcessExit(WORK_WAIT_MS + QUIT_WAIT_MS), 0, host.stderr())
  assert.ok(Date.now() - quitAt < WORK_WAIT_MS + QUIT_WAIT_MS)
  const log = host.stdout() + host.stderr()
  assert.match(log, /quit: gave up after waiting 2\d\d\d ms for: [^\n]*refresh_token[^\n]*; it is left undone/)
  assert.doesNotMatch(log, /not finished within/, 'the quit ended in order, not by its bound')
  for (const fault of FAULTS) assert.doesNotMatch(host.stderr(), fault)
  process.kill(daemon, 'SIGCONT')
  await host.stop()
})

test('a second signal during the quit makes no second quit: the state is saved once', async (t) => {
  const { home, start } = onFreshHome(t)
  const stateFile = path.join(home, ...STATE_FILE)
  mkdirSync(path.join(stateFile, 'blocker'), { recursive: true }) // a folder where the file belongs, so each save says so
  const host = await start()
  await pageStarted(host)

  process.kill(host.pid, 'SIGTERM')
  process.kill(host.pid, 'SIGINT')
  assert.equal(await host.waitForProcessExit(QUIT_WAIT_MS), 0, host.stderr())
  await host.stop()
  const saves = host.stderr().match(/Failed to save window state on quit: /g) ?? []
  assert.equal(saves.length, 1, host.stderr())
  for (const fault of FAULTS) assert.doesNotMatch(host.stderr(), fault)
})

test('a signal during start-up ends the program once it can, with 0', async () => {
  let signalled = false
  const run = await runHostToExit({
    timeoutMs: 30000,
    onSpawn: (child) =>
      child.stdout.on('data', (d) => {
        // The set-up step is under way; the event loop has not begun.
        if (!signalled && String(d).includes('App data directory')) {
          signalled = true
          child.kill('SIGTERM')
        }
      }),
  })
  assert.equal(signalled, true, run.stdout)
  assert.equal(run.signal, null, 'ended by its own quit, not by the signal')
  assert.equal(run.code, 0, run.stderr)
  for (const fault of FAULTS) assert.doesNotMatch(run.stderr, fault)
})

// The host in a mount namespace of its own in which `home` is read-only.
function canMountReadOnly() {
  try {
    execFileSync('unshare', ['-m', 'sh', '-c', 'mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp'], {
      stdio: 'ignore',
    })
    return true
  } catch {
    return false
  }
}

test('with a read-only home the quit still ends within its bound and says what failed', async (t) => {
  if (!canMountReadOnly()) {
    t.skip('no mount namespace here (needs root): a read-only home cannot be made')
    return
  }
  const { home, start } = onFreshHome(t)
  const prepared = await start() // the folders a start makes
  await pageStarted(prepared)
  await prepared.stop()

  const script = `mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$1"`
  const host = await start({ binary: '/usr/bin/unshare', args: ['-m', 'sh', '-c', script, home, defaultBinary()] })
  await pageStarted(host)
  await host.click(AUTO_ATTACH)
  process.kill(host.pid, 'SIGTERM')
  assert.equal(await host.waitForProcessExit(QUIT_WAIT_MS), 0, host.stderr())
  assert.match(
    host.stderr(),
    /Failed to save window state on quit: cannot write "[^"]*\.window-state\.json"/,
    host.stderr(),
  )
})

for (const box of BOXES) {
  test(`SIGTERM while ${box.name} is open closes it, ends with 0 and keeps a setting changed before`, async (t) => {
    const { start } = onFreshHome(t)
    const first = await start()
    const main = await until('main window', () => mainWindow(first.pid))
    await pageStarted(first)
    await first.click(AUTO_ATTACH)
    assert.equal(await first.evaluate(autoAttachPressed), 'false')
    await box.open(first, main)
    process.kill(first.pid, 'SIGTERM')
    assert.equal(await first.waitForProcessExit(QUIT_WAIT_MS), 0, first.stderr())
    for (const fault of FAULTS) assert.doesNotMatch(first.stderr(), fault)
    assert.doesNotMatch(first.stderr(), /not finished within/, 'the quit ended in order, not by its bound')
    await first.stop()

    const second = await start()
    await pageStarted(second)
    assert.equal(await second.evaluate(autoAttachPressed), 'false', 'the switch stays off after the restart')
  })
}
