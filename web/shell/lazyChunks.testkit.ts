// Set-up of every front-end test: the chunks that the main page fetches on
// first use (its lazy parts, the services the first screen does not need,
// the other languages' catalogs) are fetched once before the tests, so that
// a test sees them at hand, as the running page does a moment after its
// start. The fetch on first use itself is driven end to end.
import { beforeAll } from 'vitest'
import { i18n } from '../i18n'
import { messages } from '../i18n/messages'
import * as lazyParts from './lazyParts'

type AsyncPart = { __asyncLoader?: () => Promise<unknown> }

beforeAll(async () => {
  for (const [locale, catalog] of Object.entries(messages)) i18n.global.setLocaleMessage(locale, catalog)
  await Promise.all(
    Object.values(lazyParts)
      .map((part) => (part as AsyncPart).__asyncLoader)
      .filter((load): load is () => Promise<unknown> => typeof load === 'function')
      .map((load) => load()),
  )
  await Promise.all([
    import('../db/syncService'),
    import('../api/dataApi'),
    import('../account/refreshToken'),
    import('../stores/updateFlow'),
    import('../stores/globalShortcutService'),
  ])
})
