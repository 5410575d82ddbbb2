// A data folder that became read-only between two runs: the program starts,
// says once that the library cannot be kept on this computer, and keeps the
// signed-in user signed in with the library the service holds; a change
// still reaches the service. Making the folder read-only for root needs a
// read-only bind mount (scripts/test-session runs the tests as root where it
// can); without it the test says so and skips.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, rmSync } from 'node:fs'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { shot } from './support/look.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { exists, rowOf } from './support/page-expressions.mjs'

const NOTICE =
  'Your library cannot be saved on this computer: its storage folder cannot be written. Changes are kept on the service only.'
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// Every toast text the page shows, recorded from the page's first script on.
const TOAST_RECORDER = `(() => {
  window.__seenToasts = []
  const record = () => {
    for (const node of document.querySelectorAll('[data-testid=toast-message]')) {
      const text = node.textContent
      if (text && window.__seenToasts.at(-1) !== text) window.__seenToasts.push(text)
    }
  }
  document.addEventListener('DOMContentLoaded', () =>
    new MutationObserver(record).observe(document.body, { subtree: true, childList: true, characterData: true }))
})()`

let service
let host
let home
let account
let dataFolder
let mountRefusal = ''
let mounted = false

function mountReadOnly(dir) {
  if (process.getuid?.() !== 0) return 'the tests do not run as root'
  try {
    execFileSync('mount', ['--bind', dir, dir], { stdio: 'pipe' })
    execFileSync('mount', ['-o', 'remount,bind,ro', dir], { stdio: 'pipe' })
    return ''
  } catch (error) {
    try {
      execFileSync('umount', ['-l', dir], { stdio: 'pipe' })
    } catch {
      // nothing was mounted
    }
    return `mount refused: ${String(error.stderr ?? error.message).trim()}`
  }
}

before(async () => {
  home = makeHome()
  dataFolder = path.join(home, '.local', 'share', 'tw.kestrune.velbrook')
  mkdirSync(dataFolder, { recursive: true })
  if (process.getuid?.() !== 0) {
    mountRefusal = 'the tests do not run as root'
    return
  }
  service = await startFakeService()
  account = service.signIn({ email: 'read-only@example.test', display_name: 'Read Only' })
  const groupId = `${account.user.id}-g1`
  service.library.seed(account.user.id, {
    groups: [{ id: groupId, name: 'Kept', sort_order: 1 }],
    phrases: ['first', 'second'].map((text, i) => ({
      id: `${account.user.id}-p${i + 1}`,
      group_id: groupId,
      text,
      sort_order: i + 1,
    })),
  })

  // A first run signs in and keeps the library locally, then quits.
  const first = await startHost({ home, fakeService: service })
  await signInWithTokens(first, account)
  await first.waitFor(exists(rowOf(`${account.user.id}-p2`)), { timeoutMs: 20000 })
  assert.equal(await first.stop(), 0, 'the first run quits in order')

  // Meanwhile the service gains a phrase that only it can give back.
  service.library.seed(account.user.id, {
    phrases: [{ id: `${account.user.id}-p3`, group_id: groupId, text: 'from the service', sort_order: 3 }],
  })
  mountRefusal = mountReadOnly(dataFolder)
  mounted = mountRefusal === ''
})

after(async () => {
  await host?.stop()
  await service?.stop()
  if (mounted) execFileSync('umount', ['-l', dataFolder])
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('a read-only data folder at start-up: told once, still signed in, the library from the service', async (t) => {
  if (!mounted) return t.skip(`no read-only data folder: ${mountRefusal}`)
  // The reload below can cut the first load's start-up refresh short after
  // the service has answered it; with rotation the refresh token that load
  // presented would then be spent, and the second load signed out.
  service.accounts.rotateRefreshTokens = false
  host = await startHost({ home, fakeService: service })
  // The start-up again, with the toasts recorded from its beginning.
  await host.send('Page.enable')
  await host.send('Page.addScriptToEvaluateOnNewDocument', { source: TOAST_RECORDER })
  await host.send('Page.reload')
  const id = (n) => `${account.user.id}-p${n}`
  await host.waitFor(exists(rowOf(id(3))), { timeoutMs: 30000 }).catch(async (error) => {
    const shown = await host.evaluate(
      `[document.querySelector('[data-testid=display-name]')?.textContent, localStorage.getItem('user')]`,
    )
    const lines = host
      .stdout()
      .split('\n')
      .filter((l) => /webview|js:/.test(l))
      .slice(-25)
      .join('\n')
    throw new Error(`${error.message}; the page shows ${JSON.stringify(shown)}; its log ends:\n${lines}`)
  })
  assert.equal(await host.evaluate(`document.querySelector('[data-testid=display-name]').textContent`), 'Read Only')
  assert.ok(await host.evaluate(exists('[data-testid=logout]')), 'signed in')
  await host.waitFor(`window.__seenToasts.includes(${JSON.stringify(NOTICE)})`, { timeoutMs: 20000 })
  await shot(host, 'read-only-start-up')

  // A change goes to the service and is not reported as a failed local
  // write: the notice has said so already.
  await host.rightClick(rowOf(id(1)))
  await host.click('[data-menu-entry=edit]')
  await host.waitFor(exists('[data-testid=phrase-modal]'))
  await host.click('[data-testid=phrase-modal] [data-testid=text]')
  await host.press('Ctrl+a')
  await host.send('Input.insertText', { text: 'changed while read-only' })
  await host.click('[data-testid=phrase-modal] [data-testid=submit]')
  await host.waitFor(`!document.querySelector('[data-testid=phrase-modal]')`)
  const deadline = Date.now() + 10000
  const onService = () => service.library.phrasesFor(account.user.id).map((p) => p.text)
  while (!onService().includes('changed while read-only') && Date.now() < deadline) await sleep(100)
  assert.deepEqual(onService().sort(), ['changed while read-only', 'from the service', 'second'])
  await host.waitFor(
    `document.querySelector('${rowOf(id(1))} [data-testid=text]')?.textContent.includes('changed while read-only')`,
  )

  const seen = await host.evaluate('window.__seenToasts')
  assert.equal(seen.filter((text) => text === NOTICE).length, 1, `the notice once: ${JSON.stringify(seen)}`)
  assert.deepEqual(
    seen.filter((text) => text.startsWith('Could not save on this computer')),
    [],
    'no failed local write reported after the notice',
  )
})
