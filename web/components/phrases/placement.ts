// Where the browser's floating boxes go: tooltip, image preview and menus.

export const TOOLTIP_WIDTH = 300
export const TOOLTIP_HEIGHT = 100
const EDGE = 8
const PREVIEW_GAP = 10

export interface Point {
  left: number
  top: number
}

type Rect = Pick<DOMRect, 'left' | 'top' | 'width' | 'bottom'>

/** Centred above the text line; kept inside the window, or below the line when there is no room above. */
export function tooltipPosition(rect: Rect, innerWidth: number): Point {
  let left = rect.left + rect.width / 2 - TOOLTIP_WIDTH / 2
  let top = rect.top - TOOLTIP_HEIGHT - EDGE
  if (left < EDGE) left = EDGE
  if (left + TOOLTIP_WIDTH > innerWidth - EDGE) left = innerWidth - TOOLTIP_WIDTH - EDGE
  if (top < EDGE) top = rect.bottom + EDGE
  return { left, top }
}

/** The point the preview's bottom centre sits on: the chip's centre, 10 px above it. */
export function previewAnchor(rect: Pick<DOMRect, 'left' | 'top' | 'width'>): { x: number; y: number } {
  return { x: rect.left + rect.width / 2, y: rect.top - PREVIEW_GAP }
}

export const MENU_SIZES = {
  category: { width: 128, height: 240 },
  group: { width: 144, height: 160 },
  phrase: { width: 160, height: 180 },
} as const

export type MenuKind = keyof typeof MENU_SIZES

/** The menu at the pointer, moved in from the right and bottom edges; never clamped at left or top. */
export function menuPosition(kind: MenuKind, x: number, y: number, innerWidth: number, innerHeight: number) {
  const { width, height } = MENU_SIZES[kind]
  return {
    x: x + width > innerWidth ? innerWidth - width - EDGE : x,
    y: y + height > innerHeight ? innerHeight - height - EDGE : y,
  }
}
