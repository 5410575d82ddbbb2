// What the user sees when the service cannot be reached, and that the user's
// own settings file points the program at another service. The service's
// port is closed by starting a fake service and stopping it again: whatever
// the pages send there is refused at once.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { openEmailDialog, signInByEmail, useFakeService } from './support/fake-service.mjs'
import { applyLook, looks, SHOTS, shot, withLook } from './support/look.mjs'
import { exists, rowOf, textOf } from './support/page-expressions.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startNewPhrase } from './support/phrase-editor.mjs'

const NETWORK = {
  en: 'Cannot reach the service. Check your connection and try again.',
  ja: 'サービスに接続できません。接続を確\u2060認してから、もう一度お試しください。',
  ko: '서비스에 연결할 수 없습니다. 연결을 확인한 후 다시 시도하세요.',
  'zh-TW': '無法連線到服務。請檢查網路連線後再試一次。',
}
const HAN = /[\u3400-\u9fff]/

const loginShown = (host, theme, language) => withLook(host, theme, language, exists('[data-testid=login]'))

// A test build whose service origin is a loopback port that nothing holds.
async function startWithClosedPort(t) {
  const service = await startFakeService()
  await service.stop()
  const host = await startHost({ fakeService: service })
  t.after(() => host.stop())
  await host.waitFor(exists('[data-testid=login]'), { timeoutMs: 20000 })
  return host
}

async function closeDialogs(host) {
  while (await host.evaluate(exists('[data-testid=dialog-close]'))) {
    const before = await host.evaluate(`document.querySelectorAll('[data-testid=dialog-close]').length`)
    await host.evaluate(`[...document.querySelectorAll('[data-testid=dialog-close]')].at(-1).click()`)
    await host.waitFor(`document.querySelectorAll('[data-testid=dialog-close]').length < ${before}`)
  }
}

// Answers whether "Email is available" was ever in the page since the call.
const watchAvailable = (host) =>
  host.evaluate(`(() => {
    window.__availableSeen = false;
    new MutationObserver(() => {
      if (document.querySelector('[data-testid=email-available]')) window.__availableSeen = true;
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
    return true;
  })()`)

test('with the service port closed, login, the registration check and Send Code say so within seconds, never "available"', async (t) => {
  const host = await startWithClosedPort(t)
  for (const look of looks([['350x600', 'en', 'light']])) {
    const [, language] = look
    await applyLook(host, look, exists('[data-testid=login]'))
    const network = NETWORK[language]

    await openEmailDialog(host, 'email-login')
    await host.fill('#auth-email', 'someone@example.test')
    await host.fill('#auth-password', 'secret12')
    await host.click('[data-testid=email-submit]')
    await host.waitFor(`${textOf('[data-testid=email-error-box]')} === ${JSON.stringify(network)}`, { timeoutMs: 4000 })
    await shot(host, `login-unreachable-${look.join('-')}`)
    await closeDialogs(host)

    await openEmailDialog(host, 'email-register')
    await watchAvailable(host)
    await host.fill('#auth-email', 'newcomer@example.test')
    await host.click('#auth-password') // leaving the address runs the check
    await host.waitFor(`${textOf('[data-testid=email-check-failed]')} === ${JSON.stringify(network)}`, {
      timeoutMs: 4000,
    })
    await host.click('[data-testid=send-code]')
    await host.waitFor(`${textOf('[data-testid=email-error-box]')} === ${JSON.stringify(network)}`, { timeoutMs: 4000 })
    // Said once, at the foot; the button that was pressed has the focus again.
    assert.equal(await host.evaluate(exists('[data-testid=email-check-failed]')), false)
    assert.equal(
      await host.evaluate(
        `document.querySelector('[data-testid=email-dialog]').textContent.split(${JSON.stringify(network)}).length - 1`,
      ),
      1,
    )
    assert.equal(await host.evaluate(`document.activeElement?.dataset.testid`), 'send-code')
    assert.doesNotMatch(
      await host.evaluate(textOf('[data-testid=send-code]')),
      /^\d+s$/,
      'no countdown after a failed send',
    )
    await shot(host, `register-unreachable-${look.join('-')}`)
    assert.equal(await host.evaluate('window.__availableSeen'), false, '"Email is available" never shows')
    await closeDialogs(host)
  }
})

test("with the service port closed, the translation window says so in the main window's language", async (t) => {
  const host = await startWithClosedPort(t)
  assert.equal((await host.invoke('plugin:credentials|set', { name: 'access_token', value: 'token-e2e' })).ok, true)
  const isTranslation = (target) => target.url.startsWith('velbrook://localhost/translation.html')
  for (const [theme, language] of [
    ['light', 'en'],
    ['dark', 'ja'],
  ]) {
    await host.evaluate(`localStorage.setItem('theme', '${theme}'); localStorage.setItem('locale', '${language}')`)
    const opened = await host.invoke('create_translation_window', { x: 40, y: 40, text: 'bonjour', mode: 'translate' })
    assert.equal(opened.value, 'translation')
    const page = await host.connectPage(isTranslation)
    await page.waitFor(
      `document.querySelector('[data-testid="error"]')?.textContent.trim() === ${JSON.stringify(NETWORK[language])}`,
      { timeoutMs: 15000 },
    )
    if (SHOTS) await page.screenshot(path.join(SHOTS, `translation-unreachable-${theme}-${language}.png`))
  }
  // The AI reply offline says the service cannot be reached, as the others do, in Japanese too.
  await host.invoke('create_translation_window', { x: 40, y: 40, text: 'bonjour', mode: 'ai-reply' })
  const page = await host.connectPage(isTranslation)
  await page.waitFor(
    `document.querySelector('[data-testid="error"]')?.textContent.trim() === ${JSON.stringify(NETWORK.ja)}`,
    { timeoutMs: 15000 },
  )
  if (SHOTS) await page.screenshot(path.join(SHOTS, 'ai-reply-unavailable-dark-ja.png'))
})

// Whether one of the shown toasts reads `text`, faded in.
const toastSays = (text) =>
  `[...document.querySelectorAll('[data-testid=message-stack] [data-testid=toast]')].some((toast) => toast.querySelector('[data-testid=toast-message]')?.textContent.trim() === ${JSON.stringify(text)} && getComputedStyle(toast).opacity === '1')`

test('signed in, with the service stopped, Translate and Save say it cannot be reached; the editor keeps its input', async (t) => {
  const fake = await useFakeService(t)
  const service = fake.service
  const user = fake.account({ email: 'offline@example.test', password: 'secret12', display_name: 'Offline User' })
  const groupId = `${user.user.id}-greetings`
  const phraseId = `${user.user.id}-hello`
  service.library.seed(user.user.id, {
    groups: [{ id: groupId, name: 'Greetings', sort_order: 1 }],
    phrases: [{ id: phraseId, group_id: groupId, sort_order: 1, text: 'Hello there' }],
  })
  const host = await fake.start()
  await signInWithTokens(host, user)
  await host.waitFor(exists(rowOf(phraseId)), { timeoutMs: 20000 })
  await service.stop()

  const few = [
    ['350x600', 'en', 'light'],
    ['350x600', 'ja', 'dark'],
  ]
  for (const look of looks(few)) {
    const [, language] = look
    // The page starts again without the service: the library comes from this computer.
    await applyLook(host, look, exists(rowOf(phraseId)))
    const network = NETWORK[language]

    await host.click(`${rowOf(phraseId)} [data-testid=translate]`)
    await host.waitFor(toastSays(network), { timeoutMs: 10000 })
    await shot(host, `offline-translate-${look.join('-')}`)

    await startNewPhrase(host, 'Greetings', 'Typed while offline')
    await host.click('[data-testid=phrase-modal] [data-testid=submit]')
    await host.waitFor(toastSays(network), { timeoutMs: 10000 })
    await shot(host, `offline-save-${look.join('-')}`)
    assert.equal(
      await host.evaluate(`document.querySelector('[data-testid=phrase-modal] [data-testid=text]')?.value`),
      'Typed while offline',
      'the editor keeps what was typed',
    )
    await host.click('[data-testid=phrase-modal] [data-testid=cancel]')
    await host.waitFor(`!${exists('[data-testid=phrase-modal]')}`)
  }
})

test('with the interface in English, the refused changes, links and counts show no Chinese', async (t) => {
  const host = await startWithClosedPort(t)
  await loginShown(host, 'light', 'en')
  await host.click('[data-testid=category-header]')
  await host.click('[data-testid=chip-add]')
  await host.waitFor(`${textOf('[role=dialog] [data-testid=sign-in-text]')} === 'Log in to add categories.'`, {
    timeoutMs: 10000,
  })
  const shown = await host.evaluate(
    `[...document.querySelectorAll('[data-testid=toast-message], [role=dialog]')].map((e) => e.textContent).join('\\n')`,
  )
  assert.doesNotMatch(shown, HAN, shown)
})

test('a settings file in the configuration folder moves the test build to another service; a refused value is logged', async (t) => {
  const built = await useFakeService(t)
  const { service: own } = await useFakeService(t)
  const account = {
    ...own.signIn({ email: 'own@example.test', password: 'secret12', display_name: 'Own Service User' }),
    password: 'secret12',
  }
  const home = built.home()
  const folder = path.join(home, '.config', 'tw.kestrune.velbrook')
  mkdirSync(folder, { recursive: true })
  writeFileSync(
    path.join(folder, 'settings.json'),
    JSON.stringify({ service_origin: own.origin, website: 'http://website.example.org', updater_pubkey: 'b3RoZXI=' }),
  )
  const host = await built.start({ home })
  await signInByEmail(host, account, { signedIn: `${textOf('[data-testid=display-name]')} === 'Own Service User'` })
  assert.equal(own.requestsTo('POST', '/auth/login').length, 1)
  assert.deepEqual(built.service.requests, [], 'nothing reaches the built-in service')

  const log = readFileSync(path.join(home, '.local', 'share', 'tw.kestrune.velbrook', 'logs', 'velbrook.log'), 'utf8')
  assert.match(log, /`website` is refused \(only https addresses/)
  assert.match(log, /`updater_pubkey` cannot be set here; ignored/)
  assert.doesNotMatch(log, /website\.example\.org/)
})

// A settings file that is no file, no clean JSON object, or a key that would
// forge a log line: the program starts as usual, writes one escaped line, and
// signs in at the built-in service.
test('a bad settings file is refused with one log line and the built-in service stays in force', async (t) => {
  const { service: built } = await useFakeService(t)
  const account = {
    ...built.signIn({ email: 'built@example.test', password: 'secret12', display_name: 'Built-in User' }),
    password: 'secret12',
  }
  const valid = JSON.stringify({ service_origin: 'https://elsewhere.example.org' })
  const cases = [
    {
      name: 'a link to /dev/zero',
      make: (file) => symlinkSync('/dev/zero', file),
      line: /settings\.json is not a regular file/,
    },
    { name: 'a FIFO', make: (file) => execFileSync('mkfifo', [file]), line: /settings\.json is not a regular file/ },
    {
      name: 'a loopback look-alike',
      make: (file) => writeFileSync(file, JSON.stringify({ service_origin: 'http://127.0.0.1.evil.example' })),
      line: /`service_origin` is refused \(only https addresses/,
    },
    {
      name: 'a NUL inside an address',
      make: (file) => writeFileSync(file, JSON.stringify({ service_origin: 'http://localhost\u0000@10.77.0.1:8081' })),
      line: /`service_origin` is refused \(control characters are not allowed\)/,
    },
    {
      name: 'NUL bytes after the object',
      make: (file) => writeFileSync(file, `${valid}\0\0`),
      line: /settings\.json is not a JSON object/,
    },
    {
      name: 'a key with a line break',
      make: (file) => writeFileSync(file, JSON.stringify({ 'x\nforged: line': 'v' })),
      line: /`x\\u000Aforged: line` cannot be set here; ignored/,
    },
  ]
  for (const c of cases) {
    const home = makeHome()
    const folder = path.join(home, '.config', 'tw.kestrune.velbrook')
    mkdirSync(folder, { recursive: true })
    c.make(path.join(folder, 'settings.json'))
    const host = await startHost({ home, fakeService: built })
    try {
      await host.waitFor(exists('[data-testid=login]'), { timeoutMs: 20000 })
      const logins = built.requestsTo('POST', '/auth/login').length
      await signInByEmail(host, account, { signedIn: `${textOf('[data-testid=display-name]')} === 'Built-in User'` })
      assert.equal(
        built.requestsTo('POST', '/auth/login').length,
        logins + 1,
        `${c.name}: the built-in service signs in`,
      )
    } finally {
      await host.stop()
    }
    const log = readFileSync(path.join(home, '.local', 'share', 'tw.kestrune.velbrook', 'logs', 'velbrook.log'), 'utf8')
    const lines = log.split('\n').filter((line) => line.includes('Settings file'))
    assert.equal(lines.length, 1, `${c.name}: ${JSON.stringify(lines)}`)
    assert.match(lines[0], c.line, c.name)
    assert.ok(!log.split('\n').some((line) => line.startsWith('forged')), `${c.name}: no forged line`)
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  }
})
