// The localized error texts that every service client raises. They have their
// own interface-text instance over the five catalogs, whose language is the
// error language: the stored `language` key, else the web view's language,
// else English. It is detected once at load and stored, so it stays the
// language of the first start whatever interface language is chosen later.
// English is at hand from the start; another error language's catalog is
// fetched when that language is set, and until it arrives texts are English.
import { createI18n } from 'vue-i18n'
import { compiledTextOptions } from '../i18n/compiledTexts'
import { englishCatalog, loadCatalog, type MessageSchema } from '../i18n/catalogs'
import { readLocal, writeLocal } from '../host/localStorageWrites'

export const ERROR_LANGUAGES = ['en', 'zh-CN', 'zh-TW', 'ko', 'ja'] as const
export type ErrorLanguage = (typeof ERROR_LANGUAGES)[number]

const LANGUAGE_KEY = 'language'

function isErrorLanguage(value: unknown): value is ErrorLanguage {
  return typeof value === 'string' && (ERROR_LANGUAGES as readonly string[]).includes(value)
}

const i18n = createI18n({
  legacy: false,
  locale: 'en',
  fallbackLocale: 'en',
  messages: { en: englishCatalog } as Record<string, MessageSchema>,
  missingWarn: false,
  fallbackWarn: false,
  ...compiledTextOptions,
})

export function detectLanguage(): ErrorLanguage {
  const stored = readLocal(LANGUAGE_KEY)
  if (isErrorLanguage(stored)) return stored
  const browser = (typeof navigator !== 'undefined' ? (navigator.language ?? '') : '').toLowerCase()
  if (browser.startsWith('zh-cn') || browser.startsWith('zh-hans')) return 'zh-CN'
  if (browser.startsWith('zh-tw') || browser.startsWith('zh-hant')) return 'zh-TW'
  if (browser.startsWith('ko')) return 'ko'
  if (browser.startsWith('ja')) return 'ja'
  if (browser.startsWith('en')) return 'en'
  return 'en'
}

async function ensureCatalog(language: ErrorLanguage): Promise<void> {
  if (i18n.global.availableLocales.includes(language)) return
  const catalog = await loadCatalog(language)
  if (catalog) i18n.global.setLocaleMessage(language, catalog)
}

/** Makes `language` the error language; resolves once its catalog is at hand. */
export async function setErrorLanguage(language: string): Promise<void> {
  if (!isErrorLanguage(language)) return
  i18n.global.locale.value = language
  writeLocal(LANGUAGE_KEY, language)
  await ensureCatalog(language)
}

export function errorText(key: string, params: Record<string, unknown> = {}): string {
  try {
    const language = detectLanguage()
    i18n.global.locale.value = language
    ensureCatalog(language).catch((error) => console.warn('Failed to load the error texts:', error))
    return i18n.global.t(key, params)
  } catch (error) {
    console.warn(`Translation key not found: ${key}`, error)
    return key
  }
}

const text = (area: string, key: string) => () => errorText(`errors.${area}.${key}`)

export const ErrorMessages = {
  apiTimeout: text('api', 'timeout'),
  apiNetworkError: text('api', 'networkError'),
  apiUnreachable: text('api', 'unreachable'),
  apiServerError: text('api', 'serverError'),
  apiRequestFailed: (status: number) => errorText('errors.api.requestFailed', { status }),
  apiInvalidResponse: text('api', 'invalidResponse'),
  apiServiceUnavailable: text('api', 'serviceUnavailable'),
  authExpired: text('auth', 'expired'),
  authUnauthorized: text('auth', 'unauthorized'),
  authLoginRequired: text('auth', 'loginRequired'),
  authTokenInvalid: text('auth', 'tokenInvalid'),
  authCheckEmailFailed: text('auth', 'checkEmailFailed'),
  authSendVerificationFailed: text('auth', 'sendVerificationFailed'),
  authRegisterFailed: text('auth', 'registerFailed'),
  authLoginFailed: text('auth', 'loginFailed'),
  authGetUserInfoFailed: text('auth', 'getUserInfoFailed'),
  authRefreshTokenFailed: text('auth', 'refreshTokenFailed'),
  authResetPasswordFailed: text('auth', 'resetPasswordFailed'),
  oauthTimeout: text('oauth', 'timeout'),
  oauthFailed: text('oauth', 'failed'),
  oauthGoogleFailed: text('oauth', 'googleFailed'),
  oauthFacebookFailed: text('oauth', 'facebookFailed'),
  oauthCallbackServerFailed: text('oauth', 'callbackServerFailed'),
  translateTimeout: text('translate', 'timeout'),
  translateFailed: text('translate', 'failed'),
  translateInvalidLanguage: text('translate', 'invalidLanguage'),
  translateEmptyText: text('translate', 'emptyText'),
  globalShortcutRegisterFailed: text('globalShortcut', 'registerFailed'),
  globalShortcutUnregisterFailed: text('globalShortcut', 'unregisterFailed'),
  globalShortcutAlreadyRegistered: text('globalShortcut', 'alreadyRegistered'),
  globalShortcutInvalidShortcut: text('globalShortcut', 'invalidShortcut'),
}

// The language found at the first start is kept from then on.
setErrorLanguage(detectLanguage()).catch((error) => console.warn('Failed to load the error texts:', error))
