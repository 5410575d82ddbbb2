import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { SUPPORTED_LOCALES } from './index'
import { createSelectionI18n, createTextI18n } from './textI18n'

function storageWith(locale: string | null): Pick<Storage, 'getItem'> {
  return { getItem: (key) => (key === 'locale' ? locale : null) }
}

describe('main window instance', () => {
  beforeEach(() => {
    vi.resetModules()
    localStorage.clear()
  })
  afterEach(() => localStorage.clear())

  it('starts in English whatever language is stored, until the bootstrap applies it', async () => {
    localStorage.setItem('locale', 'ko')
    const texts = await import('./index')
    expect(texts.getInterfaceLocale()).toBe('en')
    expect(texts.t('settings.title')).toBe('Settings')
    expect(texts.i18n.global.fallbackLocale.value).toBe('en')

    await texts.setInterfaceLocale('ko')
    expect(texts.t('settings.attachToBrowser.title')).toBe('브라우저 부착')
    expect(texts.t('settings.attachToBrowser.enabled')).toBe('브라우저 부착이 활성화되었습니다')
    expect(texts.t('settings.attachToBrowser.disabled')).toBe('브라우저 부착이 비활성화되었습니다')
    expect(texts.t('settings.attachToBrowser.error')).toBe('브라우저 부착 설정에 실패했습니다')
  })

  it.each([
    // stored locale, language shown, text of settings.title
    ['ja', 'ja', '設定'],
    ['zh-TW', 'zh-TW', '設定'],
    ['xx', 'xx', 'Settings'],
    [null, 'en', 'Settings'],
  ])(
    'the bootstrap with %j stored shows %s texts once its catalog is in, the stored value untouched',
    async (stored, shown, title) => {
      if (stored !== null) localStorage.setItem('locale', stored)
      const texts = await import('./index')
      await texts.applyStoredLocale()
      expect(texts.getInterfaceLocale()).toBe(shown)
      expect(texts.t('settings.title')).toBe(title)
      expect(document.documentElement.lang).toBe(shown)
      expect(localStorage.getItem('locale')).toBe(stored)
    },
  )

  it('shows English for a code without a catalog, and the key itself for an unknown key', async () => {
    const texts = await import('./index')
    await texts.setInterfaceLocale('fr')
    expect(texts.getInterfaceLocale()).toBe('fr')
    expect(texts.t('phrases.fileSent', { fileName: 'a.png' })).toBe('File a.png sent')
    for (const locale of ['en', 'ja', 'fr']) {
      await texts.setInterfaceLocale(locale)
      expect(texts.t('no.such.key')).toBe('no.such.key')
    }
  })
})

describe('toolbar and translation instance', () => {
  it.each([
    // stored locale, current language, text of toolbarWindow.aiReply
    [null, 'en', 'AI Reply'],
    ['', 'en', 'AI Reply'],
    ['ja', 'ja', 'AI返信'],
    ['zh-CN', 'zh-CN', 'AI回复'],
    ['fr', 'fr', 'AI Reply'],
  ])('with stored locale %j it uses %s and shows %s', (stored, locale, text) => {
    const { global } = createSelectionI18n(storageWith(stored))
    expect(global.locale.value).toBe(locale)
    expect(global.fallbackLocale.value).toBe('en')
    expect(global.t('toolbarWindow.aiReply')).toBe(text)
    expect(global.t('no.such.key')).toBe('no.such.key')
  })

  it('reads the page’s local storage by default', () => {
    localStorage.setItem('locale', 'zh-TW')
    try {
      expect(createSelectionI18n().global.t('toolbarWindow.copy')).toBe('複製')
    } finally {
      localStorage.clear()
    }
  })
})

describe('texts that other code composes', () => {
  it.each(SUPPORTED_LOCALES)('%s keeps the product name and builds the import summary', (locale) => {
    const { t } = createTextI18n(locale, 'en').global
    expect(t('app.title')).toBe('Velbrook')

    const failMessage = t('toast.importFailMessage', { failCount: 2 })
    const withFailures = t('toast.importComplete', { successCount: 5, failMessage })
    const withoutFailures = t('toast.importComplete', { successCount: 5, failMessage: '' })
    expect(withFailures).toBe(withoutFailures + failMessage)
    expect(failMessage).toContain('2')
    expect(withoutFailures).toContain('5')
  })

  it('gives the English import summary word for word', () => {
    const { t } = createTextI18n('en', 'en').global
    const failMessage = t('toast.importFailMessage', { failCount: 3 })
    expect(t('toast.importComplete', { successCount: 7, failMessage })).toBe(
      'Import completed! Successfully imported 7 phrases, failed 3',
    )
    expect(t('toast.importComplete', { successCount: 7, failMessage: '' })).toBe(
      'Import completed! Successfully imported 7 phrases',
    )
  })
})
