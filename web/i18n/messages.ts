// The five catalogs by name, all loaded at once: the selection pages, which
// show whatever language is stored from their first frame, and the tests.
// The main window fetches its catalogs one by one (catalogs.ts).
import en, { type MessageSchema } from './en'
import zhCN from './zh-CN'
import zhTW from './zh-TW'
import ko from './ko'
import ja from './ja'
import type { Locale } from './locales'

export type { MessageSchema }
export { SUPPORTED_LOCALES, isLocale, type Locale } from './locales'

export const messages: Readonly<Record<Locale, MessageSchema>> = {
  en,
  'zh-CN': zhCN,
  'zh-TW': zhTW,
  ko,
  ja,
}
