// The translation client: POST /translate through its own request helper
// (15 s, no rule for status 401).
import { API_BASE_URL } from './config'
import { ErrorMessages } from './errorMessages'
import { sendServiceRequest, type RequestInit, type ServiceResponse } from './request'
import { KeyedError } from './serviceFailure'

export const TRANSLATE_TIMEOUT = 15_000

export interface TranslationResult {
  translated_text: string
  [field: string]: unknown
}

export interface SupportedLanguage {
  code: string
  name: string
  nativeName: string
}

const SUPPORTED_LANGUAGES: SupportedLanguage[] = [
  { code: 'zh', name: '简体中文', nativeName: '简体中文' },
  { code: 'zh-tw', name: '繁体中文', nativeName: '繁體中文' },
  { code: 'en', name: '英语', nativeName: 'English' },
  { code: 'ko', name: '韩语', nativeName: '한국어' },
  { code: 'ja', name: '日语', nativeName: '日本語' },
  { code: 'ru', name: '俄语', nativeName: 'Русский' },
  { code: 'vi', name: '越南语', nativeName: 'Tiếng Việt' },
  { code: 'th', name: '泰语', nativeName: 'ไทย' },
  { code: 'hi', name: '印地语', nativeName: 'हिन्दी' },
]

export function translateRequest(path: string, init: RequestInit = {}): Promise<ServiceResponse> {
  return sendServiceRequest(API_BASE_URL + path, init, {
    timeoutMs: TRANSLATE_TIMEOUT,
    timeoutText: () => ErrorMessages.translateTimeout(),
  })
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

// A refused translation: its message is the error language's text; the
// pages show it by its key, in the interface language.
const refused = () => new KeyedError(ErrorMessages.translateFailed(), 'errors.translate.failed')

class TranslateApi {
  async translateText(text: string, targetLang: string, sourceLang = 'auto'): Promise<TranslationResult> {
    try {
      const response = await translateRequest('/translate', {
        method: 'POST',
        body: JSON.stringify({ text, source_lang: sourceLang, target_lang: targetLang }),
      })
      if (!response.ok) throw refused()
      const body = await response.json()
      if (!isObject(body) || body.success !== true) throw refused()
      return body.data as TranslationResult
    } catch (error) {
      console.error('Translation error:', error)
      throw error
    }
  }

  getSupportedLanguages(): SupportedLanguage[] {
    return SUPPORTED_LANGUAGES.map((language) => ({ ...language }))
  }

  getLanguageName(code: string): string {
    return SUPPORTED_LANGUAGES.find((language) => language.code === code)?.name ?? code
  }
}

export const translateApi = new TranslateApi()
