// Writes a signed-in user's library, all in one category, into the host
// page's local cache the way a sync does (seed.ts), and chooses that user and
// category: after the next page load the phrase page shows every phrase.
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { buildPageBundle } from '../../tests/fixtures/fake-service/page-bundle.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))

export async function seedSignedInLibrary(host, { userId, groups, phrases }) {
  const bundle = await buildPageBundle({
    entry: `import { seedPhraseLibrary } from ${JSON.stringify(path.join(here, 'seed.ts'))}\nwindow.__seedPhraseLibrary = seedPhraseLibrary`,
  })
  await host.evaluate(bundle)
  const categoryId = await host.evaluate(`window.__seedPhraseLibrary(${JSON.stringify({ userId, groups, phrases })})`, {
    timeoutMs: 120_000,
  })
  await host.evaluate(
    `localStorage.setItem('user', JSON.stringify({ id: ${JSON.stringify(userId)}, display_name: 'Bench' })); localStorage.setItem('selected_category', ${JSON.stringify(categoryId)})`,
  )
}
