// The main page's bootstrap, in this order: interface texts, console error
// forwarding, the application with its state library, the stored theme, the
// stored language's catalog, then the mount; the global hotkey service starts
// right after the load event.
import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './shell/App.vue'
import { initLogger } from './shell/logger'
import { applyStoredLocale, i18n } from './i18n'
import { afterLoad } from './shell/afterLoad'
import { startedShortcutService } from './hotkeys/startedShortcutService'
import { useThemeStore } from './stores/theme'
import './styles/global.css'
import './styles/components.css'

initLogger()

const app = createApp(App)
app.use(createPinia())
app.use(i18n)

useThemeStore().initTheme()

// The first frame is drawn in the stored language; a catalog that cannot be
// fetched leaves English.
void applyStoredLocale()
  .catch((error) => console.error('Failed to apply the interface language:', error))
  .finally(() => app.mount('#app'))

afterLoad(() => {
  startedShortcutService().catch((error) => {
    console.error('Failed to initialize global shortcut service:', error)
  })
})
