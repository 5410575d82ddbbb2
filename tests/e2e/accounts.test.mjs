// Accounts in the real program: e-mail registration and login with the
// remembered sign-in, the password reset, Google sign-in through the (fake)
// system browser and the loopback callback server, and the profile card.
// The pages talk to the fake service; the fake browser follows the Google
// stand-in's redirects to 127.0.0.1:1430, which this host must hold.
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { writeFileSync } from 'node:fs'
import path from 'node:path'
import { makeHome, startHost, removeHomeAfter } from './harness.mjs'
import { openEmailDialog, useFakeService } from './support/fake-service.mjs'
import { chooseFiles } from './support/file-input.mjs'
import {
  CALLBACK_ORIGIN,
  captureConsole,
  everythingWritten,
  fakeBrowserEnv,
  requireCallbackServer,
  secretsIn,
  waitForCallbackPort,
} from './support/sign-in.mjs'
import { exists, textOf } from './support/page-expressions.mjs'
import { applyLook, looks, shot, withLook } from './support/look.mjs'

const PASSWORD = 'Pw-e2e-5ecret'
const NEW_PASSWORD = 'Pw-e2e-n3w-one'
const CODE = '739182'

const valueOf = (selector) => `(document.querySelector(${JSON.stringify(selector)})?.value ?? null)`

// One program start on `home` with the fake browser and its console
// captured; a Google sign-in also needs its callback server on 1430.
async function start(t, service, home, { callbackServer = false } = {}) {
  const browser = fakeBrowserEnv(home)
  if (callbackServer) await waitForCallbackPort()
  const host = await startHost({ home, fakeService: service, env: browser.env })
  t.after(() => host.stop())
  const consoleLines = await captureConsole(host)
  if (callbackServer) await requireCallbackServer(host)
  await host.waitFor(exists('[data-testid=display-name]'), { timeoutMs: 20000 }).catch(async (error) => {
    await host.screenshot(path.join(home, '..', 'failed-start.png'))
    throw error
  })
  return { host, consoleLines, visits: browser.visits }
}

// Stopping the host (SIGTERM) is its orderly quit, after which the web
// engine has written local storage: a restart at once finds what was stored.
async function stopAfterStorageCommit(host) {
  await host.stop()
}

function freshHome(t) {
  const home = makeHome()
  removeHomeAfter(t, home)
  return home
}

async function storedToken(host, name) {
  const answer = await host.invoke('plugin:credentials|get', { name })
  assert.equal(answer.ok, true, `credential store read failed: ${answer.payload}`)
  return answer.value
}

async function localDatabase(host, name, store) {
  return host.evaluate(`(async () => {
    const names = (await indexedDB.databases()).map((d) => d.name);
    if (!names.includes(${JSON.stringify(name)})) return null;
    return new Promise((resolve, reject) => {
      const open = indexedDB.open(${JSON.stringify(name)});
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const db = open.result;
        const read = db.transaction(${JSON.stringify(store)}).objectStore(${JSON.stringify(store)}).getAll();
        read.onsuccess = () => { resolve(read.result); db.close(); };
        read.onerror = () => reject(read.error);
      };
    });
  })()`)
}

async function openLoginDialog(host) {
  await host.click('[data-testid=login]')
  await host.waitFor(exists('[data-testid=login-dialog]'))
}

async function signedInAs(host, name) {
  await host.waitFor(`${textOf('[data-testid=display-name]')} === ${JSON.stringify(name)}`, { timeoutMs: 15000 })
  assert.equal(await host.evaluate(exists('[data-testid=login-dialog]')), false, 'the sign-in dialogs close')
}

async function signOut(host) {
  await host.click('[data-testid=logout]')
  await host.waitFor(exists('[data-testid=confirm]'))
  await host.click('[data-testid=confirm]')
  await host.waitFor(exists('[data-testid=login]'))
}

function assertNoSecrets(text, secrets) {
  // The page's request lines were gathered, so the search below saw them.
  assert.match(text, /Request: http/)
  assert.deepEqual(secretsIn(text, secrets), [], 'no password, code or token in the console, the log or the output')
}

describe('e-mail accounts', () => {
  test('register with a code, log in with Remember, and find the sign-in remembered after a restart', async (t) => {
    const { service } = await useFakeService(t)
    service.accounts.nextCode = CODE
    const home = freshHome(t)
    const email = `reg-${Date.now()}@example.test`
    const first = await start(t, service, home)
    const { host } = first

    await openEmailDialog(host, 'email-register')
    await host.fill('#auth-email', email)
    await host.click('#auth-password') // leaving the address runs the existence check
    await host.waitFor(`${textOf('[data-testid=email-available]')} === 'Email is available'`)
    await host.type(PASSWORD)
    await host.fill('#auth-display-name', 'Reggie E2E')
    await host.click('[data-testid=send-code]')
    await host.waitFor(`${textOf('[data-testid=send-code]')} === '60s'`)
    await host.fill('#auth-code', CODE)
    await host.click('[data-testid=email-submit]')
    await signedInAs(host, 'Reggie E2E')
    assert.deepEqual(
      service.requestsTo('POST', '/auth/register').map((r) => r.body),
      [{ email, password: PASSWORD, display_name: 'Reggie E2E', verification_code: CODE }],
    )

    const user = [...service.accounts.users.values()].find((u) => u.email === email)
    service.library.seed(user.id, {
      categories: [{ id: 'c-e2e', name: 'Synced Category', color: '#3b82f6', sort_order: 0 }],
    })
    await signOut(host)

    await openEmailDialog(host, 'email-login')
    await host.fill('#auth-email', email)
    await host.fill('#auth-password', PASSWORD)
    await host.click('#rememberPassword')
    await host.click('[data-testid=email-submit]')
    await signedInAs(host, 'Reggie E2E')
    let cached = []
    for (let tries = 0; tries < 75 && cached.length === 0; tries++) {
      cached = (await localDatabase(host, `VelbrookDB_${user.id}`, 'categories')) ?? []
      if (cached.length === 0) await new Promise((r) => setTimeout(r, 200))
    }
    assert.deepEqual(
      cached.map((c) => c.name),
      ['Synced Category'],
    )
    assert.equal((await storedToken(host, 'access_token')) !== null, true, 'the token is in the credential store')
    const storage = await host.evaluate('JSON.stringify(localStorage)')
    assert.deepEqual(secretsIn(storage, [PASSWORD, ...service.accounts.issued]), [], 'no secret in local storage')
    assert.equal(await host.evaluate(`localStorage.getItem('velbrook_remember_email')`), email)

    await signOut(host)
    const afterFirst = everythingWritten(host, home, first.consoleLines)
    await stopAfterStorageCommit(host)

    const second = await start(t, service, home)
    await openEmailDialog(second.host, 'email-login')
    await second.host.waitFor(`${valueOf('#auth-email')} === ${JSON.stringify(email)}`)
    assert.equal(await second.host.evaluate(`document.querySelector('#rememberPassword').checked`), true)
    assert.equal(await second.host.evaluate(`${valueOf('#auth-password')}.length`), PASSWORD.length)
    assert.equal(await second.host.evaluate(`document.querySelector('[data-testid=auth-password-eye]').disabled`), true)
    await second.host.click('[data-testid=auth-password-eye]')
    assert.equal(
      await second.host.evaluate(`document.querySelector('#auth-password').type`),
      'password',
      'the eye reveals nothing',
    )
    // Once emptied, the field is the user's own again.
    await second.host.click('#auth-password')
    await second.host.press('Ctrl+a')
    await second.host.press('Backspace')
    await second.host.type('typed')
    await second.host.click('[data-testid=auth-password-eye]')
    assert.equal(await second.host.evaluate(`document.querySelector('#auth-password').type`), 'text')

    assertNoSecrets(afterFirst + everythingWritten(second.host, home, second.consoleLines), [
      PASSWORD,
      CODE,
      ...service.accounts.issued,
    ])
  })

  test('Forgot Password through to the success text of the e-mail dialog', async (t) => {
    const { service } = await useFakeService(t)
    service.accounts.nextCode = CODE
    const { user } = service.signIn({ email: 'forgetful@example.test', password: PASSWORD, display_name: 'Forgetful' })
    const home = freshHome(t)
    const { host, consoleLines } = await start(t, service, home)

    await openEmailDialog(host, 'email-login')
    await host.click('[data-testid=forgot-password]')
    await host.waitFor(exists('[data-testid=reset-dialog]'))
    await host.fill('#reset-email', user.email)
    await host.click('[data-testid=reset-send-code]')
    await host.waitFor(exists('#reset-code'))
    assert.match(await host.evaluate(textOf('[data-testid=reset-step-2] p')), /forgetful@example\.test/)
    await host.fill('#reset-code', CODE)
    await host.fill('#reset-new-password', NEW_PASSWORD)
    await host.fill('#reset-confirm-password', NEW_PASSWORD)
    await host.click('[data-testid=reset-submit]')
    await host.waitFor(
      `${textOf('[data-testid=reset-success]')} === 'Password reset successful! Please login with your new password'`,
    )
    await host.waitFor(`!${exists('[data-testid=reset-dialog]')}`, { timeoutMs: 5000 })
    assert.equal(
      await host.evaluate(textOf('[data-testid=email-success-box]')),
      'Password reset successful! Please login with your new password',
    )
    assert.deepEqual(
      service.requestsTo('POST', '/auth/reset-password').map((r) => r.body),
      [{ email: user.email, verification_code: CODE, new_password: NEW_PASSWORD }],
    )

    await host.fill('#auth-email', user.email)
    await host.fill('#auth-password', NEW_PASSWORD)
    await host.click('[data-testid=email-submit]')
    await signedInAs(host, 'Forgetful')
    assertNoSecrets(everythingWritten(host, home, consoleLines), [
      PASSWORD,
      NEW_PASSWORD,
      CODE,
      ...service.accounts.issued,
    ])
  })
})

// The element that has the focus: its id, else its test id.
const FOCUSED = `(document.activeElement?.id || document.activeElement?.dataset.testid || null)`

describe('the sign-in dialogs by keys', () => {
  test('each dialog, and each step, starts with its first field in focus: typing goes there', async (t) => {
    const { service } = await useFakeService(t)
    service.accounts.nextCode = CODE
    service.signIn({ email: 'keys@example.test', password: PASSWORD, display_name: 'Keys' })
    const { host } = await start(t, service, freshHome(t))
    const focusIs = (name) => host.waitFor(`${FOCUSED} === ${JSON.stringify(name)}`, { timeoutMs: 5000 })
    const typedInto = async (selector, text) => {
      await host.type(text)
      assert.equal(await host.evaluate(valueOf(selector)), text, `typed into ${selector}`)
    }

    for (const look of looks([['350x600', 'en', 'light']])) {
      await applyLook(host, look, exists('[data-testid=login]'))
      const named = look.join('-')

      await host.click('[data-testid=login]')
      await focusIs('email-login')
      await shot(host, `keys-login-${named}`)
      await host.press('Enter')
      await focusIs('auth-email')
      await typedInto('#auth-email', 'keys@example.test')

      await host.click('[data-testid=forgot-password]')
      await focusIs('reset-email')
      assert.equal(await host.evaluate(valueOf('#reset-email')), 'keys@example.test')
      await shot(host, `keys-reset-${named}`)
      await host.press('Enter')
      await focusIs('reset-code')
      await typedInto('#reset-code', CODE)
      await shot(host, `keys-reset-code-${named}`)

      await host.click('[data-testid=reset-back]')
      await focusIs('auth-email')
      await host.click('[data-testid=switch-mode]')
      await host.click('#auth-email')
      await host.press('Ctrl+A')
      await host.type('newcomer@example.test')
      await host.click('[data-testid=send-code]')
      await focusIs('auth-code')
      await typedInto('#auth-code', CODE)
      await shot(host, `keys-register-code-${named}`)

      await host.click('[data-testid=email-dialog] [data-testid=dialog-close]')
      await focusIs('email-login')
      await host.click('[data-testid=login-dialog] [data-testid=dialog-close]')
      await host.waitFor(`!${exists('[data-testid=login-dialog]')}`)
    }
  })
})

describe('Google sign-in', () => {
  test('the Google button signs in through the browser and the callback server', async (t) => {
    const { service } = await useFakeService(t)
    service.google.signInAs({ email: 'google-e2e@example.test', display_name: 'Goo Gle' })
    const home = freshHome(t)
    const { host, consoleLines, visits } = await start(t, service, home, { callbackServer: true })

    await openLoginDialog(host)
    await host.click('[data-testid=google-login]')
    await signedInAs(host, 'Goo Gle')

    const hops = visits()
    const authorise = new URL(hops[0].url)
    assert.equal(`${authorise.origin}${authorise.pathname}`, `${service.origin}/o/oauth2/auth`)
    assert.deepEqual(
      [...authorise.searchParams.keys()],
      ['client_id', 'redirect_uri', 'response_type', 'scope', 'state'],
    )
    assert.equal(authorise.searchParams.get('client_id'), 'velbrook-e2e-client')
    assert.equal(authorise.searchParams.get('redirect_uri'), `${service.origin}/auth/google/callback`)
    assert.match(authorise.searchParams.get('state'), /^google_[0-9a-f]{32}$/)
    assert.equal(hops.at(-1).status, 200)
    assert.equal(hops.at(-1).url.startsWith(`${CALLBACK_ORIGIN}/auth/callback?`), true)
    assert.equal(service.requestsTo('GET', '/auth/me').length, 1)
    assertNoSecrets(everythingWritten(host, home, consoleLines), service.accounts.issued)
  })

  test('with the user fetch failing: the error, still a guest, no tokens, the guest library untouched; a late callback changes nothing', async (t) => {
    const { service } = await useFakeService(t)
    service.google.signInAs({ email: 'google-fail@example.test', display_name: 'Never Shown' })
    service.addFault({ method: 'GET', path: '/auth/me', status: 500, body: { success: false, message: 'me is down' } })
    const home = freshHome(t)
    const { host, consoleLines } = await start(t, service, home, { callbackServer: true })
    const guidePhrases = async () =>
      ((await localDatabase(host, 'VelbrookDB_guest', 'phrases')) ?? []).map((p) => p.id).sort()
    // The guide phrases that start-up writes for a guest, once it has
    // written them all: the same list twice, half a second apart.
    let before = []
    for (let tries = 0; tries < 60; tries++) {
      const seen = (await guidePhrases().catch(() => [])) ?? []
      if (seen.length > 0 && seen.join() === before.join()) break
      before = seen
      await new Promise((r) => setTimeout(r, 500))
    }
    assert.notEqual(before.length, 0)

    await openLoginDialog(host)
    await host.click('[data-testid=google-login]')
    await host.waitFor(`${textOf('[data-testid=login-error]')} === 'Google login failed, please try again'`, {
      timeoutMs: 15000,
    })
    assert.equal(service.requestsTo('GET', '/auth/me').length, 1)
    assert.equal(await host.evaluate(textOf('[data-testid=display-name]')), 'Guest User')
    assert.equal(await storedToken(host, 'access_token'), null)
    assert.equal(await storedToken(host, 'refresh_token'), null)
    assert.equal(await host.evaluate(`localStorage.getItem('user')`), null)
    assert.deepEqual(await guidePhrases(), before)

    // A callback with no sign-in waiting: the host relays it, the page drops it.
    const stray = await fetch(
      `${CALLBACK_ORIGIN}/auth/callback?token=stray-access&refresh=stray-refresh&provider=google`,
    )
    assert.equal(stray.status, 200)
    await new Promise((r) => setTimeout(r, 1000))
    assert.equal(service.requestsTo('GET', '/auth/me').length, 1)
    assert.equal(await storedToken(host, 'access_token'), null)
    assert.equal(await host.evaluate(textOf('[data-testid=display-name]')), 'Guest User')
    assertNoSecrets(everythingWritten(host, home, consoleLines), [
      ...service.accounts.issued,
      'stray-access',
      'stray-refresh',
    ])
  })
})

describe('Google sign-in refused on the error route', () => {
  // What the browser brings to the error route, sent as it would: the
  // service's message (direction overrides and markup in it) percent-encoded
  // in the query. Over the sign-in server's head limit, the message cannot be
  // read, and the dialog says the sign-in failed in its own words.
  const HOSTILE = '\u202Eevil\u202C <b>bold</b> <img src=x onerror=alert(1)> \u2066end\u2069'
  const sized = (bytes) => HOSTILE.repeat(Math.ceil(bytes / HOSTILE.length)).slice(0, bytes)
  const CASES = [
    {
      what: 'a short message',
      language: 'en',
      message: HOSTILE,
      shown: 'The service refused the Google login: evil <b>bold</b> <img src=x onerror=alert(1)> end',
    },
    {
      what: 'a 100 KB message',
      language: 'en',
      message: sized(100 * 1024),
      shown: 'Google login failed, please try again',
    },
    {
      what: 'a 1 MB message',
      language: 'ja',
      message: sized(1024 * 1024),
      shown: 'Google ログインに失敗しました。もう一度お試しください',
    },
  ]

  test('the waiting dialog ends at once with the text in its order, as text', async (t) => {
    const { service } = await useFakeService(t)
    // The browser's visit stops at the service: the test brings the error route's visit itself.
    service.google.hang()
    const home = freshHome(t)
    const { host } = await start(t, service, home, { callbackServer: true })
    for (const { what, language, message, shown } of CASES) {
      await withLook(host, 'light', language)
      await openLoginDialog(host)
      await host.click('[data-testid=google-login]')
      await host.waitFor(`document.querySelector('[data-testid=google-login]')?.disabled === true`)
      const query = new URLSearchParams({ message, provider: 'google' })
      const answer = await fetch(`${CALLBACK_ORIGIN}/auth/error?${query}`)
      assert.equal(answer.status, message.length > 64 * 1024 ? 431 : 200, what)
      await host.waitFor(`${textOf('[data-testid=login-error]')} === ${JSON.stringify(shown)}`, { timeoutMs: 5000 })
      assert.equal(
        await host.evaluate(`document.querySelector('[data-testid=login-dialog] img, [data-testid=login-dialog] b')`),
        null,
        what,
      )
      assert.equal(await host.evaluate(`document.querySelector('[data-testid=google-login]').disabled`), false, what)
      await shot(host, `google-refused-${what.replaceAll(' ', '-')}-${language}`)
      await host.click('[data-testid=login-dialog] [data-testid=dialog-close]')
      await host.waitFor(`!${exists('[data-testid=login-dialog]')}`)
    }
  })
})

describe('profile card', () => {
  test('a small avatar from the file input and a new name reach the service and survive a restart', async (t) => {
    const { service } = await useFakeService(t)
    const { user } = service.signIn({ email: 'profile@example.test', password: PASSWORD, display_name: 'Old Name' })
    const home = freshHome(t)
    const png = path.join(home, 'avatar.png')
    // A 1 x 1 PNG.
    writeFileSync(
      png,
      Buffer.from(
        'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
        'base64',
      ),
    )
    const first = await start(t, service, home)
    const { host } = first
    await openEmailDialog(host, 'email-login')
    await host.fill('#auth-email', user.email)
    await host.fill('#auth-password', PASSWORD)
    await host.click('[data-testid=email-submit]')
    await signedInAs(host, 'Old Name')

    await host.click('[data-testid=settings-button]')
    await host.waitFor(exists('[data-testid=profile-card]'))
    await chooseFiles(host.send, '[data-testid=profile-avatar-input]', [png])
    await host.waitFor(`document.body.textContent.includes('Profile updated successfully')`)
    const [avatarPut] = service.requestsTo('PUT', '/auth/profile')
    assert.deepEqual(Object.keys(avatarPut.body), ['avatar_url'])
    assert.match(avatarPut.body.avatar_url, /^data:image\/png;base64,iVBORw0KGgo/)

    await host.click('[data-testid=profile-name-edit]')
    await host.waitFor(`document.activeElement?.dataset.testid === 'profile-name-input'`)
    await host.type('New Name')
    await host.press('Enter')
    await host.waitFor(`${textOf('[data-testid=profile-name]')} === 'New Name'`)
    assert.deepEqual(service.requestsTo('PUT', '/auth/profile').map((r) => r.body)[1], { display_name: 'New Name' })
    const afterFirst = everythingWritten(host, home, first.consoleLines)
    await stopAfterStorageCommit(host)

    const second = await start(t, service, home)
    await second.host.waitFor(`${textOf('[data-testid=display-name]')} === 'New Name'`)
    await second.host.click('[data-testid=settings-button]')
    await second.host.waitFor(exists('[data-testid=profile-card]'))
    assert.equal(await second.host.evaluate(textOf('[data-testid=profile-name]')), 'New Name')
    assert.equal(
      await second.host.evaluate(`document.querySelector('[data-testid=profile-avatar-image]')?.getAttribute('src')`),
      avatarPut.body.avatar_url,
    )
    assertNoSecrets(afterFirst + everythingWritten(second.host, home, second.consoleLines), [
      PASSWORD,
      ...service.accounts.issued,
    ])
  })
})
