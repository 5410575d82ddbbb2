// Equipment of the sign-in tests: the fake browser on the program's PATH, a
// check that the program's own callback server holds 127.0.0.1:1430, and the
// page's console lines, the program's output and its log files gathered to
// look for secrets in.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { createServer } from 'node:net'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..')
const fakeBrowserDir = path.join(repoRoot, 'tests', 'fixtures', 'fake-browser')
const LISTENING = 'Auth callback server listening on http://127.0.0.1:1430'
export const CALLBACK_ORIGIN = 'http://127.0.0.1:1430'

// The host environment that opens addresses with the fake browser, which
// records every hop in `log`.
export function fakeBrowserEnv(home) {
  const log = path.join(home, 'fake-browser-visits.jsonl')
  return {
    env: { PATH: `${fakeBrowserDir}:${process.env.PATH}`, FAKE_BROWSER_LOG: log },
    visits: () =>
      existsSync(log)
        ? readFileSync(log, 'utf8')
            .trim()
            .split('\n')
            .filter(Boolean)
            .map((l) => JSON.parse(l))
        : [],
  }
}

function portIsFree() {
  return new Promise((resolve) => {
    const probe = createServer()
    probe.once('error', () => resolve(false))
    probe.listen(1430, '127.0.0.1', () => probe.close(() => resolve(true)))
  })
}

// Waits a while for 127.0.0.1:1430 to be free before a host starts: on a
// shared machine another Velbrook may hold it for a moment. A host that
// ended while the browser still held its connection leaves the port in
// TIME_WAIT for 60 s, and the server binds without SO_REUSEADDR: the wait
// outlasts that.
export async function waitForCallbackPort(timeoutMs = 90000) {
  const deadline = Date.now() + timeoutMs
  while (!(await portIsFree())) {
    if (Date.now() > deadline)
      throw new Error('127.0.0.1:1430 stays held by another program; the sign-in tests need it')
    await new Promise((r) => setTimeout(r, 500))
  }
}

// Waits until the host says its callback server listens. Another program on
// the port (a second Velbrook on this machine) fails the test plainly
// instead of letting the browser reach that program.
export async function requireCallbackServer(host, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs
  while (Date.now() < deadline) {
    if (host.stdout().includes(LISTENING)) return
    const refused = /Failed to start auth server: .*/.exec(host.stderr())
    if (refused)
      throw new Error(
        `127.0.0.1:1430 is held by another program, so this host has no sign-in server (${refused[0]}); stop the other Velbrook host and run again`,
      )
    await new Promise((r) => setTimeout(r, 100))
  }
  throw new Error(`the host did not report its sign-in server within ${timeoutMs} ms`)
}

// Collects the main page's console lines from now on.
export async function captureConsole(host) {
  const lines = []
  host.on('Runtime.consoleAPICalled', (event) => {
    lines.push(
      event.args.map((arg) => (arg.value !== undefined ? String(arg.value) : (arg.description ?? ''))).join(' '),
    )
  })
  await host.send('Runtime.enable')
  return lines
}

function logFiles(folder) {
  if (!existsSync(folder)) return []
  return readdirSync(folder).flatMap((name) => {
    const file = path.join(folder, name)
    if (statSync(file).isDirectory()) return logFiles(file)
    return name.endsWith('.log') ? [file] : []
  })
}

// Every text the program wrote where people read: its standard output and
// error, its log files under `home`, and the page console lines given.
export function everythingWritten(host, home, consoleLines = []) {
  return [host.stdout(), host.stderr(), ...logFiles(home).map((f) => readFileSync(f, 'utf8')), ...consoleLines].join(
    '\n',
  )
}

// The secrets that `text` holds, of those given (empty when none).
export const secretsIn = (text, secrets) => secrets.filter((secret) => secret && text.includes(secret))

// Signs `host` in as `account` (an account of the fake service's `signIn`)
// as a finished sign-in leaves the program: both tokens in the credential
// store and the user in local storage (with `moreStorage`, a script of more
// local storage writes); then reloads the page, whose start-up reads them.
export async function signInWithTokens(host, account, moreStorage = '') {
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  for (const name of ['access_token', 'refresh_token']) {
    const stored = await host.invoke('plugin:credentials|set', { name, value: account[name] })
    if (!stored.ok) throw new Error(`storing the ${name} failed (is a keyring unlocked?): ${stored.payload}`)
  }
  await host.evaluate(`localStorage.setItem('user', ${JSON.stringify(JSON.stringify(account.user))}); ${moreStorage}`)
  await host.send('Page.reload')
}
