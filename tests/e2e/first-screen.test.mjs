// The first screen right after the main page's load event, in the real
// program: the first rows, the category bar and the attach control are drawn
// and answer input, and the show/hide hotkey saved before the start (pressed
// at the X server, XTest) works 1 s after the load event. Also started
// without a system tray and with a credential store that never answers: the
// first screen comes as ever and what could not start says so in the log.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { makeHome, startHost, removeHomeAfter } from './harness.mjs'
import { until, windowsOf } from './support/chat.mjs'
import { isViewable } from './support/shell.mjs'
import { PAST_TOGGLE_GUARD_MS, pressGlobalKey } from './support/xinput.mjs'

const SHOW_HIDE_KEY = 'Ctrl+Alt+H'
const FIRST_ROW = '[data-phrase-id]'

// The page's load event's end, on its own clock.
const loadEnd = (host) =>
  host.waitFor(
    `(() => { const n = performance.getEntriesByType('navigation')[0]; return n && n.loadEventEnd > 0 && n.loadEventEnd })()`,
  )

const attribute = (host, selector, name) =>
  host.evaluate(`document.querySelector(${JSON.stringify(selector)})?.getAttribute(${JSON.stringify(name)}) ?? null`)

const toast = (host) => host.evaluate(`document.querySelector('[data-testid=toast]')?.textContent.trim() ?? ''`)

// A home whose guide rows and show/hide hotkey a first start has left, as a
// user's second start finds them.
async function preparedHome(t) {
  const home = makeHome()
  removeHomeAfter(t, home)
  const first = await startHost({ home })
  try {
    await first.waitFor(`document.querySelector('${FIRST_ROW}') !== null`, { timeoutMs: 20000 })
    await first.evaluate(`localStorage.setItem('globalHotkey', ${JSON.stringify(SHOW_HIDE_KEY)})`)
  } finally {
    await first.stop()
  }
  return home
}

// The rows, the category bar and the attach control, each used once the way
// a user would: a double-click on the first row (no chat window is attached,
// so it says so), the category bar's header opened and a category chosen (the
// bar folds again and names it), a click on the attach switch (it turns off).
async function firstScreenAnswers(host) {
  await host.waitFor(`document.querySelector('${FIRST_ROW}') !== null`, { timeoutMs: 20000 })
  await host.dblclick(FIRST_ROW)
  await until(
    async () => (await toast(host)).startsWith('No window attached.'),
    5000,
    'the double-clicked row says no window is attached',
  )
  await host.click('[data-testid=category-header]')
  await host.waitFor(`document.querySelector('[data-testid=chip-default]') !== null`)
  await host.click('[data-testid=chip-default]')
  await host.waitFor(`document.querySelector('[data-testid=selected-category]') !== null`)
  assert.equal(await attribute(host, '[data-testid=auto-attach-button]', 'aria-pressed'), 'true')
  await host.click('[data-testid=auto-attach-button]')
  await host.waitFor(
    `document.querySelector('[data-testid=auto-attach-button]').getAttribute('aria-pressed') === 'false'`,
  )
}

test('right after the load event the first screen answers input and a hotkey saved before the start works 1 s later', async (t) => {
  const home = await preparedHome(t)
  const host = await startHost({ home })
  t.after(() => host.stop())
  const loadedAt = await loadEnd(host)
  const main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 15000, 'main window shown')

  // Pressed 1 s after the load event (at once if that has passed already).
  await host.waitFor(`performance.now() >= ${loadedAt} + 1000`, { timeoutMs: 5000 })
  await pressGlobalKey(SHOW_HIDE_KEY, { holdMs: 30 })
  await until(() => !isViewable(main), 3000, 'hidden by the hotkey pressed 1 s after the load event')
  // The next press is a new toggle, not a repeat of this one.
  await new Promise((resolve) => setTimeout(resolve, PAST_TOGGLE_GUARD_MS))
  await pressGlobalKey(SHOW_HIDE_KEY, { holdMs: 30 })
  await until(() => isViewable(main), 3000, 'shown by the next press')

  await firstScreenAnswers(host)
})

// The session's Secret Service (scripts/test-session starts one), as a
// process that can be stopped and let go on; null when there is none.
function secretService() {
  try {
    const out = execFileSync(
      'dbus-send',
      [
        '--session',
        '--print-reply',
        '--dest=org.freedesktop.DBus',
        '/org/freedesktop/DBus',
        'org.freedesktop.DBus.GetConnectionUnixProcessID',
        'string:org.freedesktop.secrets',
      ],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] },
    )
    const pid = Number(out.match(/uint32 (\d+)/)?.[1])
    return pid > 0 ? pid : null
  } catch {
    return null
  }
}

test('without a system tray the first screen comes as ever and the log says the tray is missing', async (t) => {
  // Xvfb with openbox has no system tray: a plain start is this case.
  const home = await preparedHome(t)
  const host = await startHost({ home })
  t.after(() => host.stop())
  await firstScreenAnswers(host)
  await until(() => host.stdout().includes('tray: no system tray on this desktop'), 10000, 'the missing tray logged')
  assert.match(host.stdout(), /Setting up auth callback server\.\.\./)
})

test('with a credential store that never answers the first screen comes as ever', async (t) => {
  const home = await preparedHome(t)
  const store = secretService()
  if (!store) return t.skip('no Secret Service on this D-Bus session (run it under scripts/test-session)')
  process.kill(store, 'SIGSTOP')
  t.after(() => process.kill(store, 'SIGCONT'))
  const host = await startHost({ home })
  t.after(() => host.stop())
  await firstScreenAnswers(host)
})
