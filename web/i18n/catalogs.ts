// The catalogs of the main window's code: English, the fallback of every
// lookup, is part of the start-up scripts with the first screen's texts
// (en-start.ts); its other texts (en-later.ts), and each other language, are
// chunks of their own, fetched from the asset table the first time they are
// asked for.
import type { MessageSchema } from './en'
import enStart from './en-start'
import { isLocale, type Locale } from './locales'

export type { MessageSchema }
// Typed as the whole catalog: the texts it lacks are merged in by
// `loadLaterEnglish` before any part that shows them is drawn.
export const englishCatalog = enStart as MessageSchema

const loaders: Record<Locale, () => Promise<{ default: MessageSchema }>> = {
  en: () => import('./en'),
  'zh-CN': () => import('./zh-CN'),
  'zh-TW': () => import('./zh-TW'),
  ko: () => import('./ko'),
  ja: () => import('./ja'),
}

const fetched = new Map<Locale, Promise<MessageSchema>>()

/** The catalog of an interface language, fetched once; null for a code without one. */
export function loadCatalog(locale: string): Promise<MessageSchema | null> {
  if (!isLocale(locale)) return Promise.resolve(null)
  let catalog = fetched.get(locale)
  if (!catalog) {
    catalog = loaders[locale]().then((module) => module.default)
    // A failed fetch is tried again at the next request.
    catalog.catch(() => fetched.delete(locale))
    fetched.set(locale, catalog)
  }
  return catalog
}

type LaterEnglish = (typeof import('./en-later'))['default']
let laterEnglish: Promise<LaterEnglish> | null = null

/** The English texts that the first screen does not show, fetched once. */
export function loadLaterEnglish(): Promise<LaterEnglish> {
  if (laterEnglish) return laterEnglish
  const texts = import('./en-later').then((module) => module.default)
  // A failed fetch is tried again at the next request.
  texts.catch(() => (laterEnglish = null))
  return (laterEnglish = texts)
}
