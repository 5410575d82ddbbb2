// Interface-text instances over all five catalogs at once: the toolbar and
// translation pages build theirs with `createSelectionI18n` (the stored
// language, else English, as in the main window).
import { createI18n } from 'vue-i18n'
import { compiledTextOptions } from './compiledTexts'
import { messages, type Locale, type MessageSchema } from './messages'
import { MAIN_WINDOW_LOCALE, readStoredLocale } from './storedLocale'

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
    ...compiledTextOptions,
  })
}

export type TextI18n = ReturnType<typeof createTextI18n>

/** The instance of the toolbar and translation pages, in the main window's language. */
export function createSelectionI18n(storage: Pick<Storage, 'getItem'> = window.localStorage): TextI18n {
  return createTextI18n(readStoredLocale(storage) ?? MAIN_WINDOW_LOCALE, MAIN_WINDOW_LOCALE)
}
