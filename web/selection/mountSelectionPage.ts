// The set-up both selection pages share: their own state-store and
// interface-text instances (the stored `locale`, else simplified Chinese),
// the stored theme, and no forwarding of console errors to the host's log.
import { createApp, type Component } from 'vue'
import { createPinia } from 'pinia'
import { createSelectionI18n } from '../i18n'

/** Local-storage key of the theme ("dark" or "light"), written by the main window. */
export const THEME_STORAGE_KEY = 'theme'

export function applyStoredTheme(storage: Pick<Storage, 'getItem'> = window.localStorage): void {
  document.documentElement.classList.toggle('dark', storage.getItem(THEME_STORAGE_KEY) === 'dark')
}

export function mountSelectionPage(root: Component, selector: string) {
  applyStoredTheme()
  const app = createApp(root)
  app.use(createPinia())
  app.use(createSelectionI18n())
  app.mount(selector)
  return app
}
