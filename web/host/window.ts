// The page's own window: getters, always-on-top, dragging a frameless
// window, minimise, hide, show, close, focus. Every operation acts on the
// window of the calling page; the host never lets a page reach another one.
// Positions and sizes are physical pixels.
import { invoke } from './core'

export interface PhysicalPosition {
  x: number
  y: number
}

export interface PhysicalSize {
  width: number
  height: number
}

export interface Monitor {
  name: string
  position: PhysicalPosition
  size: PhysicalSize
  work_area: { position: PhysicalPosition; size: PhysicalSize }
  scale_factor: number
}

export type Theme = 'light' | 'dark'

const call = <T>(operation: string, args?: Record<string, unknown>) => invoke<T>(`plugin:window|${operation}`, args)

// The label of the window this page lives in, from the page it loaded.
export function currentWindowLabel(): string {
  const page = typeof location === 'undefined' ? '' : location.pathname
  if (page.endsWith('/toolbar.html')) return 'toolbar'
  if (page.endsWith('/translation.html')) return 'translation'
  return 'main'
}

export class HostWindow {
  constructor(readonly label: string) {}

  scaleFactor = () => call<number>('scale_factor')
  innerPosition = () => call<PhysicalPosition>('inner_position')
  outerPosition = () => call<PhysicalPosition>('outer_position')
  innerSize = () => call<PhysicalSize>('inner_size')
  outerSize = () => call<PhysicalSize>('outer_size')
  isFullscreen = () => call<boolean>('is_fullscreen')
  isMinimized = () => call<boolean>('is_minimized')
  isMaximized = () => call<boolean>('is_maximized')
  isFocused = () => call<boolean>('is_focused')
  isDecorated = () => call<boolean>('is_decorated')
  isResizable = () => call<boolean>('is_resizable')
  isMaximizable = () => call<boolean>('is_maximizable')
  isMinimizable = () => call<boolean>('is_minimizable')
  isClosable = () => call<boolean>('is_closable')
  isVisible = () => call<boolean>('is_visible')
  isEnabled = () => call<boolean>('is_enabled')
  isAlwaysOnTop = () => call<boolean>('is_always_on_top')
  title = () => call<string>('title')
  theme = () => call<Theme | null>('theme')
  currentMonitor = () => call<Monitor | null>('current_monitor')
  primaryMonitor = () => call<Monitor | null>('primary_monitor')
  availableMonitors = () => call<Monitor[]>('available_monitors')
  monitorFromPoint = (x: number, y: number) => call<Monitor | null>('monitor_from_point', { x, y })
  cursorPosition = () => call<PhysicalPosition>('cursor_position')

  setAlwaysOnTop = (value: boolean) => call<void>('set_always_on_top', { value })
  // Moves the frameless window with the mouse; call it while the left button is down.
  startDragging = () => call<void>('start_dragging')
  minimize = () => call<void>('minimize')
  unminimize = () => call<void>('unminimize')
  hide = () => call<void>('hide')
  show = () => call<void>('show')
  // A close request: the host's window-event handler sees it, then the window closes.
  close = () => call<void>('close')
  setFocus = () => call<void>('set_focus')
}

let current: HostWindow | null = null

export function getCurrentWindow(): HostWindow {
  current ??= new HostWindow(currentWindowLabel())
  return current
}

// Makes every element that carries the attribute `data-drag-region` (not
// "false") a handle that moves the window: a left-button press on the
// element itself, not on a child of it, starts dragging. Returns the
// function that removes the behaviour.
export function enableDragRegions(root: Document | HTMLElement = document): () => void {
  const onMouseDown = (event: Event) => {
    const mouse = event as MouseEvent
    if (mouse.button !== 0) return
    const target = mouse.target as Element | null
    const region = target?.getAttribute?.('data-drag-region')
    if (region === null || region === undefined || region === 'false') return
    mouse.preventDefault()
    getCurrentWindow()
      .startDragging()
      .catch(() => {
        // A press released before the host saw it: nothing to move.
      })
  }
  root.addEventListener('mousedown', onMouseDown)
  return () => root.removeEventListener('mousedown', onMouseDown)
}
