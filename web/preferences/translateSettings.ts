// The translation settings as the main window stores them: the result
// language and send-after-translate. The translation window reads them too.
import { readStoredText } from './storedValues'

export interface TranslateSettings {
  targetLanguage: string
  sendAfterTranslate: boolean
}

export const TRANSLATE_SETTINGS_KEY = 'translate_settings'

// What holds until the user changes a setting.
export const DEFAULT_TRANSLATE_SETTINGS: Readonly<TranslateSettings> = {
  targetLanguage: 'en',
  sendAfterTranslate: true,
}

// What is stored, as far as it is a JSON object; nothing when not.
export function readStoredTranslateSettings(): Partial<TranslateSettings> {
  const stored = readStoredText(TRANSLATE_SETTINGS_KEY)
  if (!stored) return {}
  try {
    const parsed: unknown = JSON.parse(stored)
    if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed))
      return parsed as Partial<TranslateSettings>
  } catch (error) {
    console.error('Failed to load translate settings:', error)
  }
  return {}
}
