// The set-up both selection pages share: their own state-store and
// interface-text instances (the stored `locale`, else simplified Chinese)
// and the stored theme. Unlike the main window, they do not forward console
// errors to the host's log.
import { createApp, type Component } from 'vue'
import { createPinia } from 'pinia'
import { createSelectionI18n } from '../i18n'
import { useThemeStore } from '../stores/theme'

export function mountSelectionPage(root: Component, selector: string) {
  const app = createApp(root)
  const pinia = createPinia()
  app.use(pinia)
  app.use(createSelectionI18n())
  useThemeStore(pinia).initTheme()
  app.mount(selector)
  return app
}
