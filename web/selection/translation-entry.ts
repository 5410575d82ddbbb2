// The translation window page.
import '../styles/global.css'
import TranslationWindow from './TranslationWindow.vue'
import { mountSelectionPage } from './mountSelectionPage'

mountSelectionPage(TranslationWindow, '#translation-app')
