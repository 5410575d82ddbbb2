// Screenshots for looking at a view, and switching the theme and language
// of the main page as the settings page stores them.
import { mkdirSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { sizeMainWindow } from './main-window-size.mjs'

// Where screenshots go: VELBROOK_SHOTS_DIR, or nowhere (shot does nothing).
export const SHOTS = process.env.VELBROOK_SHOTS_DIR

export async function shot(host, name) {
  if (!SHOTS) return
  mkdirSync(SHOTS, { recursive: true })
  const { data } = await host.send('Page.captureScreenshot', { format: 'png' })
  writeFileSync(path.join(SHOTS, `${name}.png`), Buffer.from(data, 'base64'))
}

// Stores the look and reloads the page until `ready` (a page expression) holds.
export async function withLook(host, theme, language, ready = `typeof window.sendPhraseText === 'function'`) {
  await host.evaluate(
    `localStorage.setItem('theme', ${JSON.stringify(theme)}); localStorage.setItem('locale', ${JSON.stringify(language)})`,
  )
  await host.send('Page.reload')
  await host.waitFor(ready, { timeoutMs: 20000 })
}

// The looks ([size, language, theme]) a view is checked in: with screenshots
// every size, language and theme that is looked at, else only `few`.
export function looks(few) {
  if (!SHOTS) return few
  return ['350x600', '350x800'].flatMap((size) =>
    ['en', 'ja', 'ko', 'zh-TW'].flatMap((language) => ['light', 'dark'].map((theme) => [size, language, theme])),
  )
}

// Sizes the main window and reloads the page in the language and theme of
// `look` until `ready` holds.
export async function applyLook(host, [size, language, theme], ready) {
  const [width, height] = size.split('x').map(Number)
  await sizeMainWindow(host, width, height)
  await withLook(host, theme, language, ready)
}
