// The catalogs of the main window's code: English, the fallback of every
// lookup, is part of the start-up scripts; each other language is a chunk of
// its own, fetched from the asset table the first time it is asked for.
import en, { type MessageSchema } from './en'
import { isLocale, type Locale } from './locales'

export type { MessageSchema }
export const englishCatalog: MessageSchema = en

const loaders: Record<Exclude<Locale, 'en'>, () => Promise<{ default: MessageSchema }>> = {
  'zh-CN': () => import('./zh-CN'),
  'zh-TW': () => import('./zh-TW'),
  ko: () => import('./ko'),
  ja: () => import('./ja'),
}

const fetched = new Map<Locale, Promise<MessageSchema>>([['en', Promise.resolve(en)]])

/** The catalog of an interface language, fetched once; null for a code without one. */
export function loadCatalog(locale: string): Promise<MessageSchema | null> {
  if (!isLocale(locale)) return Promise.resolve(null)
  let catalog = fetched.get(locale)
  if (!catalog) {
    catalog = loaders[locale as Exclude<Locale, 'en'>]().then((module) => module.default)
    // A failed fetch is tried again at the next request.
    catalog.catch(() => fetched.delete(locale))
    fetched.set(locale, catalog)
  }
  return catalog
}
