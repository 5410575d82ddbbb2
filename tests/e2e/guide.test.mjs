// A guest's guide in the shipped program: the group of the interface
// language comes first, and after a change of language (in the settings
// page) that language's group does. The Traditional and the Simplified
// Chinese group carry their script in their names.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { makeHome, startHost, removeHomeAfter } from './harness.mjs'
import { rendererFontFiles } from './support/processes.mjs'
import { chooseOption } from './support/select.mjs'
import { exists } from './support/page-expressions.mjs'

const byTestId = (id) => `[data-testid=${id}]`
// The first group on the phrase page: its name and its first phrase's text.
const FIRST_GROUP = `(() => {
  const section = document.querySelector('[data-group-id]')
  if (!section) return null
  return {
    name: section.querySelector('[data-testid=group-name]')?.textContent.trim(),
    text: section.querySelector('[data-phrase-id] [data-testid=text]')?.textContent.trim(),
  }
})()`

async function chooseLanguage(host, value) {
  await host.click(byTestId('settings-button'))
  await host.waitFor(exists(byTestId('language')))
  await chooseOption(host, byTestId('language'), value)
  await host.click(byTestId('settings-close'))
  await host.waitFor(exists('[data-group-id]'))
}

const firstGroupIs = (host, name, text) =>
  host.waitFor(
    `(() => { const g = ${FIRST_GROUP}; return g?.name === ${JSON.stringify(name)} && g.text === ${JSON.stringify(text)} })()`,
    {
      timeoutMs: 15000,
    },
  )

test('the guide group of the interface language comes first, and follows a change of language', async (t) => {
  const home = makeHome()
  removeHomeAfter(t, home)
  const host = await startHost({ home })
  t.after(() => host.stop())
  await firstGroupIs(host, 'User Guide', 'Email Registration · Login · Password Recovery')

  await chooseLanguage(host, 'ko')
  await firstGroupIs(host, '사용 가이드', '이메일 등록 · 로그인 · 비밀번호 찾기')
  await chooseLanguage(host, 'zh-TW')
  await firstGroupIs(host, '操作指南（繁體）', '郵箱註冊 · 登入 · 找回密碼')
  await chooseLanguage(host, 'zh-CN')
  await firstGroupIs(host, '操作指南（简体）', '邮箱注册 · 登录 · 找回密码')
  await chooseLanguage(host, 'ko')
  await firstGroupIs(host, '사용 가이드', '이메일 등록 · 로그인 · 비밀번호 찾기')
})

// The second group on the page: where its header stands, and whether a
// click at its centre meets it (so it is drawn).
const SECOND_HEADER = `(() => {
  const header = document.querySelectorAll('[data-group-id]')[1]?.querySelector('[data-testid=group-header]')
  if (!header) return null
  const r = header.getBoundingClientRect()
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)
  return { top: r.top, bottom: r.bottom, windowHeight: innerHeight, drawn: hit?.closest('[data-testid=group-header]') === header }
})()`

const fontFor = (pattern) => execFileSync('fc-match', ['-f', '%{file}', pattern], { encoding: 'utf8' })

test('an English start maps no font for the other guide groups below the window; scrolled to, they are drawn in theirs', async (t) => {
  // The other four groups are in Han or Hangul: one font of their own here.
  const [cjkFont, ...others] = ['zh-cn', 'zh-tw', 'ko', 'ja'].map((lang) => fontFor(`sans-serif:lang=${lang}`))
  if (!cjkFont || others.some((font) => font !== cjkFont) || cjkFont === fontFor('sans-serif:lang=en'))
    return t.skip('this machine has no one font of its own for Han and Hangul')
  const home = makeHome()
  removeHomeAfter(t, home)
  const host = await startHost({ home })
  t.after(() => host.stop())
  await firstGroupIs(host, 'User Guide', 'Email Registration · Login · Password Recovery')
  assert.ok(!rendererFontFiles(host.pid).includes(cjkFont), `${cjkFont} is not mapped before its text is in the window`)
  // Where the section stands (asking where its text stands would lay that out).
  const below = await host.evaluate(`(() => {
    const section = document.querySelectorAll('[data-group-id]')[1]
    return section && { top: section.getBoundingClientRect().top, windowHeight: innerHeight }
  })()`)
  assert.ok(
    below && below.top > below.windowHeight,
    `the second group starts below the window: ${JSON.stringify(below)}`,
  )

  // The wheel over the first group, until the second group's header is in the window.
  const overList = await host.evaluate(`(() => {
    const r = document.querySelector('[data-group-id]').getBoundingClientRect()
    return { x: r.left + r.width / 2, y: Math.min(r.bottom, innerHeight) - 100 }
  })()`)
  for (let step = 0; step < 20; step++) {
    const header = await host.evaluate(SECOND_HEADER)
    if (header.top >= 0 && header.bottom <= header.windowHeight) break
    await host.wheel(overList, 150)
    await host.evaluate('new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))')
  }
  await host.waitFor(`(${SECOND_HEADER})?.drawn`, { timeoutMs: 5000 })
  // The file is mapped by the renderer as it draws; the next frames show it.
  const deadline = Date.now() + 10000
  while (!rendererFontFiles(host.pid).includes(cjkFont) && Date.now() < deadline)
    await host.evaluate('new Promise((r) => requestAnimationFrame(r))')
  assert.ok(rendererFontFiles(host.pid).includes(cjkFont), `${cjkFont} is mapped once the group is drawn`)
})
