// The selection toolbar page.
import '../styles/global.css'
import ToolbarWindow from './ToolbarWindow.vue'
import { mountSelectionPage } from './mountSelectionPage'

mountSelectionPage(ToolbarWindow, '#toolbar-app')
