import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { messages } from '../i18n/messages'

type Module = typeof import('./errorMessages')

// The module detects and stores the language when it loads, so each test
// loads it afresh.
async function load(): Promise<Module> {
  vi.resetModules()
  return import('./errorMessages')
}

function browserLanguage(language: string) {
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(language)
}

beforeEach(() => {
  localStorage.clear()
})
afterEach(() => {
  vi.restoreAllMocks()
})

describe('detectLanguage', () => {
  it.each([
    ['zh-CN', 'zh-CN'],
    ['zh-Hans-CN', 'zh-CN'],
    ['zh-TW', 'zh-TW'],
    ['zh-Hant-TW', 'zh-TW'],
    ['ko-KR', 'ko'],
    ['ja', 'ja'],
    ['en-GB', 'en'],
    ['zh', 'en'],
    ['zh-HK', 'en'],
    ['fr-FR', 'en'],
    ['', 'en'],
  ])('the browser language %j gives %s', async (browser, expected) => {
    browserLanguage(browser)
    const { detectLanguage } = await load()
    localStorage.clear()
    expect(detectLanguage()).toBe(expected)
  })

  it('prefers a stored catalog name over the browser language', async () => {
    browserLanguage('ko-KR')
    localStorage.setItem('language', 'ja')
    const { detectLanguage } = await load()
    expect(detectLanguage()).toBe('ja')
  })

  it('ignores a stored name that is no catalog and overwrites it at load', async () => {
    browserLanguage('ko-KR')
    localStorage.setItem('language', 'fr')
    await load()
    expect(localStorage.getItem('language')).toBe('ko')
  })

  it('keeps the language of the first start once it is stored', async () => {
    browserLanguage('ja-JP')
    await load()
    browserLanguage('ko-KR')
    const { detectLanguage } = await load()
    expect(detectLanguage()).toBe('ja')
  })
})

describe('error texts', () => {
  it('come in the error language, looked up again for every text', async () => {
    browserLanguage('en-US')
    const { ErrorMessages, setErrorLanguage } = await load()
    expect(ErrorMessages.apiTimeout()).toBe('Request timeout, please try again later')
    await setErrorLanguage('ko')
    expect(ErrorMessages.apiTimeout()).toBe(messages.ko.errors.api.timeout)
    expect(localStorage.getItem('language')).toBe('ko')
    // A language stored meanwhile is read at the next text; its catalog
    // arrives after the first lookup.
    localStorage.setItem('language', 'zh-TW')
    await vi.waitFor(() => expect(ErrorMessages.authExpired()).toBe(messages['zh-TW'].errors.auth.expired))
  })

  it('fill in the status of a failed request', async () => {
    const { ErrorMessages } = await load()
    localStorage.setItem('language', 'en')
    expect(ErrorMessages.apiRequestFailed(502)).toBe('Request failed (502)')
  })

  it('setErrorLanguage ignores a name that is no catalog', async () => {
    browserLanguage('en-US')
    const { setErrorLanguage } = await load()
    await setErrorLanguage('de')
    expect(localStorage.getItem('language')).toBe('en')
  })

  it('give the key itself for a key that no catalog holds', async () => {
    const { errorText } = await load()
    expect(errorText('errors.nowhere.toBeFound')).toBe('errors.nowhere.toBeFound')
  })

  it('offer every accessor of the errors section in all five languages', async () => {
    const { ErrorMessages, setErrorLanguage } = await load()
    for (const language of ['en', 'zh-CN', 'zh-TW', 'ko', 'ja']) {
      await setErrorLanguage(language)
      for (const [name, accessor] of Object.entries(ErrorMessages)) {
        const value = (accessor as (status?: number) => string)(404)
        expect(value, `${language} ${name}`).not.toMatch(/^errors\./)
      }
    }
  })
})
