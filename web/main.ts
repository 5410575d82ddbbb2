import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './components/App.vue'
import { i18n } from './i18n'
import './styles/global.css'
import './styles/components.css'

const app = createApp(App)
app.use(createPinia())
app.use(i18n)
app.mount('#app')
