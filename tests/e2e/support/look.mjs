// Screenshots for looking at a view, and switching the theme and language
// of the main page as the settings page stores them.
import { mkdirSync, writeFileSync } from 'node:fs'
import path from 'node:path'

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
