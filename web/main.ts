// The main page's bootstrap, in this order: interface texts, console error
// forwarding, the application with its state library, the stored theme, the
// global hotkey service (not awaited), then the mount.
import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './components/App.vue'
import { initLogger } from './shell/logger'
import { i18n } from './i18n'
import { globalShortcutService } from './stores/globalShortcutService'
import { useThemeStore } from './stores/theme'
import './styles/global.css'
import './styles/components.css'

initLogger()

const app = createApp(App)
app.use(createPinia())
app.use(i18n)

useThemeStore().initTheme()

globalShortcutService.init().catch((error) => {
  console.error('Failed to initialize global shortcut service:', error)
})

app.mount('#app')
