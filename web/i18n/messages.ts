// The five catalogs by name, without any vue-i18n instance, for modules that
// build an instance of their own (the error texts of the service clients).
import en, { type MessageSchema } from './en'
import zhCN from './zh-CN'
import zhTW from './zh-TW'
import ko from './ko'
import ja from './ja'

export type { MessageSchema }

/** Catalog names, in the order the language selector lists them. */
export const SUPPORTED_LOCALES = ['en', 'zh-CN', 'zh-TW', 'ko', 'ja'] as const
export type Locale = (typeof SUPPORTED_LOCALES)[number]

export const messages: Readonly<Record<Locale, MessageSchema>> = {
  en,
  'zh-CN': zhCN,
  'zh-TW': zhTW,
  ko,
  ja,
}

export function isLocale(value: unknown): value is Locale {
  return typeof value === 'string' && (SUPPORTED_LOCALES as readonly string[]).includes(value)
}
