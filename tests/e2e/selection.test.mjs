// The selection toolbar and the translation window in the real program under
// Xvfb + openbox (the test build, pointed at the fake service): the main
// window's create-toolbar listener, the two window commands as X11 sees their
// windows (xwininfo, xprop), and clicks on the rendered pages through the
// DevTools protocol. The tokens live in the credential store, so the run
// needs a D-Bus session with a Secret Service, as scripts/test provides.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { resizeWindow, until } from './support/chat.mjs'
import { SHOTS } from './support/look.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const x = (...args) =>
  execFileSync(args[0], args.slice(1), { encoding: 'utf8', timeout: 5000, stdio: ['ignore', 'pipe', 'pipe'] }).trim()

const STARTUP_MARK = 'velbrook:startup-done'
const CREATE_TOOLBAR = 'selection://create-toolbar'
// Quotes, backslashes, line breaks, a closing script tag, U+2028 and non-Latin text.
const HOSTILE_TEXT = 'say "hi" \\ \'x\' `${y}`\nline two\r\n</script><b>bold</b>\u2028你好 안녕 🙂'

// The host's top-level X windows with the title `title` (Qt's 1x1 helper windows left out).
function windowsTitled(pid, title) {
  let ids = []
  try {
    ids = x('xdotool', 'search', '--pid', String(pid)).split('\n').filter(Boolean)
  } catch {
    return []
  }
  return ids.map(Number).filter((id) => {
    try {
      const name = x('xprop', '-id', String(id), '-notype', '_NET_WM_NAME')
      return name === `_NET_WM_NAME = ${JSON.stringify(title)}` && x11Window(id).width > 1
    } catch {
      return false // gone meanwhile
    }
  })
}

// What X11 knows of a window: place, size, mapping, the window manager's
// states and whether it asked for decorations.
function x11Window(id) {
  const info = x('xwininfo', '-id', String(id))
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1])
  const props = x('xprop', '-id', String(id), '_NET_WM_STATE', '_MOTIF_WM_HINTS')
  const motif = /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)/.exec(props)?.[1].split(', ').map(Number)
  return {
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    width: num('Width'),
    height: num('Height'),
    viewable: info.includes('Map State: IsViewable'),
    above: props.includes('_NET_WM_STATE_ABOVE'),
    skipTaskbar: props.includes('_NET_WM_STATE_SKIP_TASKBAR'),
    // Motif hints: flags bit 2 says the decorations field counts; 0 there is no frame.
    frameless: !!motif && (motif[0] & 2) === 2 && motif[2] === 0,
  }
}

const readClipboard = () => {
  try {
    return x('xclip', '-o', '-selection', 'clipboard')
  } catch {
    return null // nothing on the clipboard yet
  }
}

const isToolbar = (t) => t.url.startsWith('velbrook://localhost/toolbar.html')
const isTranslation = (t) => t.url.startsWith('velbrook://localhost/translation.html')
const targets = async (host, predicate) => (await host.pages()).filter((t) => t.type === 'page' && predicate(t))

// The main page after its start-up, with its create-toolbar listener in place.
async function mainPageReady(host) {
  const started = `performance.getEntriesByName(${JSON.stringify(STARTUP_MARK)}).length > 0`
  await until(() => host.evaluate(started).catch(() => false), 15000, 'main page started')
  await sleep(300) // the listener's registration follows the mark by one bridge call
}

// The AI-reply switch is read at start-up: store it and load the page again.
async function switchAiReply(host, on) {
  await host.evaluate(`localStorage.setItem('aiReplyEnabled', '${on}')`)
  await host.evaluate('location.reload()').catch(() => {}) // the page may go before answering
  const loaded = 'document.readyState === "complete" && !!window.__velbrook_ipc'
  await until(() => host.evaluate(loaded).catch(() => false), 15000, 'main page reloaded')
  await mainPageReady(host)
}

const emitCreateToolbar = (host, payload) => host.invoke('plugin:event|emit', { event: CREATE_TOOLBAR, payload })

// Clicks until the page's window has gone: a toolbar button does nothing
// until the hook has delivered the text, 100 ms after the page has loaded.
async function clickUntilClosed(page, selector, isGone) {
  await until(
    async () => {
      await page.click(selector).catch(() => {}) // the page may be gone already
      await sleep(100)
      return isGone()
    },
    15000,
    'the window closes after the click',
  )
}

const TOOLBAR_BUTTON = {
  aiReply: 'button:nth-of-type(1)',
  translate: 'button:nth-of-type(2)',
  copy: 'button:nth-of-type(3)',
}

const TOKENS = ['access_token', 'refresh_token']
const signOut = () => Promise.all(TOKENS.map((name) => host.invoke('plugin:credentials|delete', { name })))
async function signIn() {
  const { access_token, refresh_token } = service.signIn()
  for (const [name, value] of [
    ['access_token', access_token],
    ['refresh_token', refresh_token],
  ])
    assert.equal((await host.invoke('plugin:credentials|set', { name, value })).ok, true)
}

// The one window of the host titled `title`, once it is mapped.
async function oneWindowTitled(title) {
  const found = await until(
    () => {
      const ids = windowsTitled(host.pid, title)
      return ids.length === 1 && ids
    },
    15000,
    `one window titled ${title}`,
  )
  await until(() => x11Window(found[0]).viewable, 15000, `${title} mapped`)
  return found
}

const textOf = (page, id) =>
  page.evaluate(`document.querySelector('[data-testid="${id}"]')?.textContent.trim() ?? null`)

let service
let host
before(async () => {
  service = await startFakeService()
  host = await startHost({ fakeService: service })
  await signOut()
  await mainPageReady(host)
})
after(async () => {
  await host?.stop()
  await service?.stop()
})

test('the create-toolbar event opens nothing while the switch is off or the text is empty', async () => {
  await emitCreateToolbar(host, { x: 10, y: 10, text: 'switch off' })
  await switchAiReply(host, true)
  await emitCreateToolbar(host, { x: 10, y: 10, text: '' })
  await emitCreateToolbar(host, { x: 10, y: 10 })
  await sleep(1000)
  assert.deepEqual(await targets(host, isToolbar), [])
  assert.deepEqual(windowsTitled(host.pid, '工具栏'), [])
})

test('the event opens the toolbar at its point; Copy hands back the text unchanged and closes it', async () => {
  await emitCreateToolbar(host, { x: 200, y: 150, text: HOSTILE_TEXT })
  const [id] = await oneWindowTitled('工具栏')
  assert.deepEqual(x11Window(id), {
    x: 200,
    y: 150,
    width: 300,
    height: 40,
    viewable: true,
    above: true,
    skipTaskbar: true,
    frameless: true,
  })

  const page = await host.connectPage(isToolbar)
  await clickUntilClosed(page, TOOLBAR_BUTTON.copy, () => windowsTitled(host.pid, '工具栏').length === 0)
  assert.equal(readClipboard(), HOSTILE_TEXT)
  await until(async () => (await targets(host, isToolbar)).length === 0, 15000, 'toolbar page gone')
})

test('two quick toolbar calls leave one toolbar, at the second point, and both answer "toolbar"', async () => {
  const answers = await Promise.all([
    host.invoke('create_toolbar_window', { x: 100, y: 100, text: 'first' }),
    host.invoke('create_toolbar_window', { x: 300, y: 220, text: 'second' }),
  ])
  assert.deepEqual(
    answers.map((a) => [a.ok, a.value]),
    [
      [true, 'toolbar'],
      [true, 'toolbar'],
    ],
  )
  const ids = await until(
    async () => {
      const found = windowsTitled(host.pid, '工具栏')
      return found.length === 1 && (await targets(host, isToolbar)).length === 1 && found
    },
    15000,
    'one toolbar window',
  )
  assert.deepEqual([x11Window(ids[0]).x, x11Window(ids[0]).y], [300, 220])

  const page = await host.connectPage(isToolbar)
  await clickUntilClosed(page, TOOLBAR_BUTTON.copy, () => windowsTitled(host.pid, '工具栏').length === 0)
  assert.equal(readClipboard(), 'second')
})

test("Translate opens the translation window at the point + 50 and closes the toolbar; signed out it asks for a login, whose button opens the main window's sign-in dialog", async () => {
  const answer = await host.invoke('create_toolbar_window', { x: 220, y: 180, text: 'bonjour' })
  assert.equal(answer.value, 'toolbar')
  const toolbar = await host.connectPage(isToolbar)
  await clickUntilClosed(toolbar, TOOLBAR_BUTTON.translate, () => windowsTitled(host.pid, '工具栏').length === 0)

  const [id] = await oneWindowTitled('翻译')
  assert.deepEqual(x11Window(id), {
    x: 270,
    y: 230,
    width: 400,
    height: 500,
    viewable: true,
    above: false,
    skipTaskbar: false,
    frameless: true,
  })
  const page = await host.connectPage(isTranslation)
  // A new user's windows speak the main window's default language, English.
  await until(async () => (await textOf(page, 'sign-in-text')) === 'Log in to translate.', 15000, 'login text')
  assert.equal(await textOf(page, 'source'), 'bonjour')
  assert.deepEqual(
    service.requests.map((r) => r.path).filter((p) => p.includes('translate') || p.includes('/ai/')),
    [],
  )

  // The translation window has no sign-in dialog of its own: its Login button opens the main window's.
  assert.equal(await textOf(page, 'sign-in-login'), 'Login')
  if (SHOTS) {
    for (const [theme, locale, login] of [
      ['dark', 'ja', 'ログイン'],
      ['dark', 'ko', '로그인'],
      ['light', 'en', 'Login'],
    ]) {
      await host.evaluate(`localStorage.setItem('theme', '${theme}'); localStorage.setItem('locale', '${locale}')`)
      await until(async () => (await textOf(page, 'sign-in-login')) === login, 15000, `the ${locale} login line`)
      await page.screenshot(path.join(SHOTS, `translation-sign-in-${locale}-${theme}.png`))
    }
  }
  await page.click('[data-testid="sign-in-login"]')
  await until(
    () => host.evaluate(`!!document.querySelector('[data-testid=login-dialog]')`).catch(() => false),
    15000,
    "the main window's sign-in dialog",
  )
  await host.click('[data-testid=login-dialog] [data-testid=dialog-close]')
  await until(
    () => host.evaluate(`!document.querySelector('[data-testid=login-dialog]')`).catch(() => false),
    5000,
    'the sign-in dialog closed',
  )
})

test('signed in, the translation and the AI reply show; a refused answer shows its text and Regenerate retries', async () => {
  await signIn()
  const page = await host.connectPage(isTranslation)
  await page.click('[data-testid="regenerate"]')
  // The target starts from the result language setting (by default English).
  await until(async () => (await textOf(page, 'result')) === '[en] bonjour', 15000, 'translation')

  // A target language chosen with the keyboard runs the translation again.
  await page.evaluate(`document.querySelector('[data-testid="target-language"]').focus()`)
  await page.press('ArrowDown')
  await until(async () => (await textOf(page, 'result')) === '[ko] bonjour', 15000, 'translation into Korean')
  assert.deepEqual(
    service.requestsTo('POST', '/translate').map((r) => r.body.target_lang),
    ['en', 'ko'],
  )

  service.addFault({ method: 'POST', path: '/translate', status: 500, body: { success: false, message: 'down' } })
  await page.click('[data-testid="regenerate"]')
  await until(async () => (await textOf(page, 'error')) === 'Translation failed', 15000, 'failure text')
  assert.equal(await page.evaluate(`document.querySelector('[data-testid="copy"]').disabled`), true)
  await page.click('[data-testid="regenerate"]')
  await until(async () => (await textOf(page, 'result')) === '[ko] bonjour', 15000, 'translation again')

  const answer = await host.invoke('create_translation_window', { x: 0, y: 0, text: 'how are you', mode: 'ai-reply' })
  assert.equal(answer.value, 'translation')
  await until(async () => (await textOf(page, 'result')) === 'Reply to: how are you', 15000, 'AI reply')
  await page.click('[data-testid="copy"]')
  await until(() => readClipboard() === 'Reply to: how are you', 15000, 'reply copied')
})

test('a second translation call leaves the window where it is, pinned, with the new text and title', async () => {
  const page = await host.connectPage(isTranslation)
  const [id] = windowsTitled(host.pid, 'AI回复')
  await page.click('[data-testid="pin"]')
  await until(() => x11Window(id).above, 15000, 'pinned above')

  const answer = await host.invoke('create_translation_window', {
    x: 600,
    y: 20,
    text: 'second text',
    mode: 'translate',
  })
  assert.deepEqual([answer.ok, answer.value], [true, 'translation'])
  await until(async () => (await textOf(page, 'source')) === 'second text', 15000, 'new text')
  assert.deepEqual(windowsTitled(host.pid, '翻译'), [id])
  const now = x11Window(id)
  assert.deepEqual([now.x, now.y, now.width, now.height, now.above], [270, 230, 400, 500, true])
  assert.equal(
    await page.evaluate(`document.querySelector('[data-testid="pin"]').getAttribute('aria-pressed')`),
    'true',
  )
})

test("the open translation window follows the main window's change of language and theme", async () => {
  const page = await host.connectPage(isTranslation)
  const look = () =>
    page.evaluate(
      `[document.documentElement.classList.contains('dark'), document.querySelector('[data-testid="pin"]').title]`,
    )
  await host.evaluate(`localStorage.setItem('theme', 'light'); localStorage.setItem('locale', 'en')`)
  await until(async () => JSON.stringify(await look()) === JSON.stringify([false, 'Pin']), 15000, 'light and English')
  await host.evaluate(`localStorage.setItem('theme', 'dark'); localStorage.setItem('locale', 'ko')`)
  await until(async () => JSON.stringify(await look()) === JSON.stringify([true, '고정']), 15000, 'dark and Korean')
  if (SHOTS) await page.screenshot(path.join(SHOTS, 'translation-dark-ko.png'))
  await host.evaluate(`localStorage.setItem('theme', 'light'); localStorage.setItem('locale', 'en')`)
  await until(
    async () => JSON.stringify(await look()) === JSON.stringify([false, 'Pin']),
    15000,
    'light and English again',
  )
})

test('a translation window closed and asked for again is built anew at 400 x 500', async () => {
  const [id] = windowsTitled(host.pid, '翻译')
  resizeWindow(id, 620, 660)
  await until(() => x11Window(id).width === 620 && x11Window(id).height === 660, 15000, 'resized')
  const page = await host.connectPage(isTranslation)
  await page.click('[data-testid="close"]').catch(() => {}) // the answer may be lost with the page
  await until(
    async () => windowsTitled(host.pid, '翻译').length === 0 && (await targets(host, isTranslation)).length === 0,
    15000,
    'translation window gone',
  )

  const answer = await host.invoke('create_translation_window', { x: 40, y: 60, text: 'again', mode: 'translate' })
  assert.deepEqual([answer.ok, answer.value], [true, 'translation'])
  const [fresh] = await oneWindowTitled('翻译')
  const built = x11Window(fresh)
  assert.deepEqual([built.x, built.y, built.width, built.height, built.above], [40, 60, 400, 500, false])
})
