// The set-up both selection pages share: their own state-store and
// interface-text instances (the stored `locale`, else English, as in the main
// window) and the stored theme. A window that stays open follows the main
// window's later changes of language and theme, which reach it as storage
// events. Unlike the main window, they do not forward console errors to the
// host's log.
import { createApp, type Component } from 'vue'
import { createPinia } from 'pinia'
import { LOCALE_STORAGE_KEY, MAIN_WINDOW_LOCALE } from '../i18n/storedLocale'
import { createSelectionI18n } from '../i18n/textI18n'
import { THEME_STORAGE_KEY, useThemeStore } from '../stores/theme'

export function mountSelectionPage(root: Component, selector: string) {
  const app = createApp(root)
  const pinia = createPinia()
  app.use(pinia)
  const i18n = createSelectionI18n()
  app.use(i18n)
  const theme = useThemeStore(pinia)
  theme.initTheme()
  // Another page of this program changed the shared storage (or cleared it: key null).
  window.addEventListener('storage', (event) => {
    if (event.key === null || event.key === LOCALE_STORAGE_KEY)
      i18n.global.locale.value = event.newValue || MAIN_WINDOW_LOCALE
    if (event.key === null || event.key === THEME_STORAGE_KEY) theme.initTheme()
  })
  app.mount(selector)
  return app
}
