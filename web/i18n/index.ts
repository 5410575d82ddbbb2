// Interface texts: the five catalogs and the vue-i18n instances over them.
//
// The main window has one shared instance (`i18n`), which starts in English and
// is switched to the stored language by the shell once the application state
// has started, and by the settings page afterwards. The toolbar and translation
// pages build their own instance with `createSelectionI18n`: the stored
// language, else English, as in the main window.
import { createI18n } from 'vue-i18n'
import { messages, type Locale, type MessageSchema } from './messages'

export { SUPPORTED_LOCALES, messages, isLocale, type Locale, type MessageSchema } from './messages'

/** Each interface language written in that language. */
export const LOCALE_NAMES: Readonly<Record<Locale, string>> = {
  en: 'English',
  'zh-CN': '简体中文',
  'zh-TW': '繁體中文',
  ko: '한국어',
  ja: '日本語',
}

/** Local-storage key of the interface language, written by the application state. */
export const LOCALE_STORAGE_KEY = 'locale'

export const MAIN_WINDOW_LOCALE: Locale = 'en'

export type TextParams = Record<string, unknown>

/**
 * The stored interface language, or null when none (or an empty text) is stored.
 * The value is not validated: a code without a catalog shows the fallback texts.
 */
export function readStoredLocale(storage: Pick<Storage, 'getItem'> = window.localStorage): string | null {
  const stored = storage.getItem(LOCALE_STORAGE_KEY)
  return stored ? stored : null
}

/**
 * A composition-mode instance over the five catalogs. A key that neither the
 * current nor the fallback catalog holds comes back as the key itself.
 */
export function createTextI18n(locale: string, fallbackLocale: Locale) {
  return createI18n({
    legacy: false,
    locale,
    fallbackLocale,
    // Keyed by plain strings so that any stored code can be the current language.
    messages: messages as Record<string, MessageSchema>,
    // Falling back from a stored code that has no catalog is expected.
    fallbackWarn: false,
  })
}

export type TextI18n = ReturnType<typeof createTextI18n>

/** The instance of the toolbar and translation pages, in the main window's language. */
export function createSelectionI18n(storage: Pick<Storage, 'getItem'> = window.localStorage): TextI18n {
  return createTextI18n(readStoredLocale(storage) ?? MAIN_WINDOW_LOCALE, MAIN_WINDOW_LOCALE)
}

/** The main window's instance, installed on its application at bootstrap. */
export const i18n: TextI18n = createTextI18n(MAIN_WINDOW_LOCALE, MAIN_WINDOW_LOCALE)

/** Switches every text of the main window at once; any code is accepted. */
export function setInterfaceLocale(locale: string): void {
  i18n.global.locale.value = locale
  // The page's language: line breaking follows it (Korean keeps words whole).
  document.documentElement.lang = locale
}

export function getInterfaceLocale(): string {
  return i18n.global.locale.value
}

/** Looks a key up in the main window's current language, for code outside components. */
export function t(key: string, params: TextParams = {}): string {
  return i18n.global.t(key, params)
}
