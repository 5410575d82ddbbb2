// Interface texts of the main window: one shared vue-i18n instance, which
// starts in English and is switched to the stored language before the page is
// first drawn (`applyStoredLocale`), and by the settings page afterwards. It
// holds English from the start and each other catalog once it is first used
// (catalogs.ts). The selection pages' instances are in textI18n.ts.
import { createI18n } from 'vue-i18n'
import { compiledTextOptions } from './compiledTexts'
import { englishCatalog, loadCatalog, loadLaterEnglish, type MessageSchema } from './catalogs'
import type { Locale } from './locales'
import { MAIN_WINDOW_LOCALE, readStoredLocale } from './storedLocale'

export { SUPPORTED_LOCALES, isLocale, type Locale } from './locales'
export { LOCALE_STORAGE_KEY, MAIN_WINDOW_LOCALE, readStoredLocale } from './storedLocale'
export type { MessageSchema }

/** Each interface language written in that language. */
export const LOCALE_NAMES: Readonly<Record<Locale, string>> = {
  en: 'English',
  'zh-CN': '简体中文',
  'zh-TW': '繁體中文',
  ko: '한국어',
  ja: '日本語',
}

export type TextParams = Record<string, unknown>

/** The main window's instance, installed on its application at bootstrap. */
export const i18n = createI18n({
  legacy: false,
  locale: MAIN_WINDOW_LOCALE,
  fallbackLocale: MAIN_WINDOW_LOCALE,
  // Keyed by plain strings so that any stored code can be the current language.
  messages: { [MAIN_WINDOW_LOCALE]: englishCatalog } as Record<string, MessageSchema>,
  // Falling back from a stored code that has no catalog is expected.
  fallbackWarn: false,
  ...compiledTextOptions,
})

let latestSwitch = 0

function showLocale(locale: string): void {
  i18n.global.locale.value = locale
  // The page's language: line breaking follows it (Korean keeps words whole).
  document.documentElement.lang = locale
}

/**
 * Switches every text of the main window at once; any code is accepted. A
 * language whose catalog is at hand switches at once; another one once its
 * catalog has arrived, unless a later switch came first.
 */
export function setInterfaceLocale(locale: string): Promise<void> {
  const thisSwitch = ++latestSwitch
  if (i18n.global.availableLocales.includes(locale)) {
    showLocale(locale)
    return Promise.resolve()
  }
  return loadCatalog(locale).then((catalog) => {
    if (catalog) i18n.global.setLocaleMessage(locale, catalog)
    if (thisSwitch === latestSwitch) showLocale(locale)
  })
}

/**
 * Switches to the stored language, its catalog fetched first; the bootstrap
 * awaits it before the first frame, so that nothing at start shows English to
 * a user who chose another language. A stored code without a catalog shows
 * English at once; the stored value is left as it is.
 */
export function applyStoredLocale(): Promise<void> {
  return setInterfaceLocale(readStoredLocale() ?? MAIN_WINDOW_LOCALE)
}

export function getInterfaceLocale(): string {
  return i18n.global.locale.value
}

/** A count with the digit grouping of the interface language ("10,000"). */
export function formatCount(value: number): string {
  return value.toLocaleString(getInterfaceLocale())
}

/** The parameters of a text with every number in them written as formatCount does. */
export function countsGrouped(params: TextParams): TextParams {
  return Object.fromEntries(
    Object.entries(params).map(([name, value]) => [name, typeof value === 'number' ? formatCount(value) : value]),
  )
}

/** Looks a key up in the main window's current language, for code outside components. */
export function t(key: string, params: TextParams = {}): string {
  return i18n.global.t(key, params)
}

/** Adds the English texts that the first screen does not show (fetched once). */
export async function loadLaterEnglishTexts(): Promise<void> {
  i18n.global.mergeLocaleMessage(MAIN_WINDOW_LOCALE, await loadLaterEnglish())
}
