// The main page's bootstrap, in this order: interface texts, console error
// forwarding, the application with its state library, the stored theme, then
// the mount; the global hotkey service starts right after the load event.
import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './shell/App.vue'
import { initLogger } from './shell/logger'
import { i18n } from './i18n'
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

app.mount('#app')

afterLoad(() => {
  startedShortcutService().catch((error) => {
    console.error('Failed to initialize global shortcut service:', error)
  })
})
