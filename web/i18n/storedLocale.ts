// Where the interface language is kept, shared by the main window and the
// selection pages.
import type { Locale } from './locales'

/** Local-storage key of the interface language, written by the application state. */
export const LOCALE_STORAGE_KEY = 'locale'

export const MAIN_WINDOW_LOCALE: Locale = 'en'

/**
 * The stored interface language, or null when none (or an empty text) is stored.
 * The value is not validated: a code without a catalog shows the fallback texts.
 */
export function readStoredLocale(storage: Pick<Storage, 'getItem'> = window.localStorage): string | null {
  const stored = storage.getItem(LOCALE_STORAGE_KEY)
  return stored ? stored : null
}
