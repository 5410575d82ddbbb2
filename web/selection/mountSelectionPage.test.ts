import { afterEach, describe, expect, it } from 'vitest'
import { defineComponent, h, nextTick, type App } from 'vue'
import { useI18n } from 'vue-i18n'
import { mountSelectionPage } from './mountSelectionPage'

const Page = defineComponent(() => {
  const { t } = useI18n()
  return () => h('p', { id: 'text' }, t('toolbarWindow.copy'))
})

let app: App | null = null

function mountPage(): () => string {
  document.body.innerHTML = '<div id="page"></div>'
  app = mountSelectionPage(Page, '#page')
  return () => document.getElementById('text')!.textContent ?? ''
}

// What the main window does to the shared storage, as another page sees it.
async function mainWindowStores(key: string, value: string) {
  localStorage.setItem(key, value)
  window.dispatchEvent(new StorageEvent('storage', { key, newValue: value }))
  await nextTick()
}

afterEach(() => {
  app?.unmount()
  app = null
  localStorage.clear()
  document.documentElement.classList.remove('dark')
})

describe('a selection page', () => {
  it.each([
    [null, 'Copy'],
    ['ko', '복사'],
  ])('with stored language %j starts in it (English when none)', (stored, text) => {
    if (stored) localStorage.setItem('locale', stored)
    expect(mountPage()()).toBe(text)
  })

  it('that stays open follows a later change of language and theme', async () => {
    localStorage.setItem('locale', 'en')
    localStorage.setItem('theme', 'dark')
    const text = mountPage()
    expect(document.documentElement.classList.contains('dark')).toBe(true)
    await mainWindowStores('locale', 'ja')
    expect(text()).toBe('コピー')
    await mainWindowStores('theme', 'light')
    expect(document.documentElement.classList.contains('dark')).toBe(false)
    await mainWindowStores('zoom', 'x')
    expect(text()).toBe('コピー')
  })
})
