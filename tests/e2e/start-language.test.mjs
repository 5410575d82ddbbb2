// A signed-in start in a language other than English, with the service slow
// to answer the start-up's token refresh: the page is drawn in the stored
// language from its first element on, and the notice that the sign-in
// expired (the refresh refused) is in that language too.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { signInWithTokens } from './support/sign-in.mjs'
import { useFakeService } from './support/fake-service.mjs'
import { SHOTS, shot } from './support/look.mjs'

const REFRESH_HOLD_MS = 3000
const JA = {
  search: 'フレーズを検索...',
  logout: 'ログアウト',
  categories: 'カテゴリ',
  signInExpired:
    'ログインの有効期限が切れました。サービス上のライブラリを使うには、ログアウトしてから再度ログインしてください。',
}
// Japanese keeps its words whole with word joiners, which draw as nothing.
const drawn = (text) => (text ?? '').replaceAll('\u2060', '')

// Installed before the page's scripts: notes the page's language and texts
// when the search field is first drawn, when the first phrase row is, and
// every toast text shown.
const FIRST_DRAW_RECORDER = `(() => {
  const seen = { search: null, rows: null, toasts: [] }
  window.__firstDraw = seen
  const texts = () => ({
    lang: document.documentElement.lang,
    search: document.querySelector('[data-testid=search]')?.placeholder ?? null,
    logout: document.querySelector('[data-testid=logout]')?.textContent.trim() ?? null,
    categories: document.querySelector('[data-testid=category-header]')?.textContent.trim() ?? null,
    at: performance.now(),
  })
  new MutationObserver(() => {
    if (!seen.search && document.querySelector('[data-testid=search]')) seen.search = texts()
    if (!seen.rows && document.querySelector('[data-phrase-id]')) seen.rows = texts()
    const toast = document.querySelector('[data-testid=toast-message]')?.textContent.trim()
    if (toast && seen.toasts.at(-1) !== toast) seen.toasts.push(toast)
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true })
})()`

async function startSignedIn(t, refreshFault) {
  const fake = await useFakeService(t)
  const account = fake.account({ email: 'ja-start@example.test' })
  const seeded = fake.service.library.generate(account.user.id, {
    categories: 1,
    groupsPerCategory: 1,
    phrasesPerGroup: 3,
  })
  const host = await fake.start()
  await host.send('Page.enable')
  await host.send('Page.addScriptToEvaluateOnNewDocument', { source: FIRST_DRAW_RECORDER })
  fake.service.addFault({ method: 'POST', path: '/auth/refresh', delayMs: REFRESH_HOLD_MS, ...refreshFault })
  // The seeded category is the one shown, so that its rows are drawn.
  const stored = { locale: 'ja', selected_category: seeded.categories[0].id }
  await signInWithTokens(
    host,
    account,
    Object.entries(stored)
      .map(([key, value]) => `localStorage.setItem(${JSON.stringify(key)}, ${JSON.stringify(value)});`)
      .join(' '),
  )
  return { host, service: fake.service }
}

test('a signed-in start in Japanese with the refresh held 3 s draws its first rows in Japanese', async (t) => {
  const { host, service } = await startSignedIn(t, {})
  await host.waitFor(`window.__firstDraw?.rows !== null`, { timeoutMs: 30000 })
  const { search, rows } = await host.evaluate('window.__firstDraw')
  assert.equal(service.requestsTo('POST', '/auth/refresh').length, 1, 'the start-up refreshed the token')
  // The search field is drawn at once, while the refresh is still held.
  assert.ok(rows.at - search.at >= REFRESH_HOLD_MS - 500, `search drawn ${rows.at - search.at} ms before the rows`)
  assert.deepEqual([search.lang, search.search], ['ja', JA.search])
  assert.deepEqual([rows.lang, rows.search, drawn(rows.logout)], ['ja', JA.search, JA.logout])
  assert.ok(drawn(rows.categories).startsWith(JA.categories), rows.categories)
  if (SHOTS) await shot(host, 'start-language-ja-rows')
})

test('a start-up refresh refused after 3 s tells the expired sign-in in Japanese', async (t) => {
  const { host } = await startSignedIn(t, { status: 401, body: { success: false, message: 'Token expired' } })
  await host.waitFor(`window.__firstDraw?.toasts.length > 0`, { timeoutMs: 30000 })
  const { toasts, search } = await host.evaluate('window.__firstDraw')
  assert.equal(search.lang, 'ja')
  assert.deepEqual(toasts.map(drawn), [JA.signInExpired])
  if (SHOTS) await shot(host, 'start-language-ja-expired')
})
