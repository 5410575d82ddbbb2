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

/** Where a tooltip goes: `top` is its top edge, or with `above` its bottom edge, so that a short one sits close to the line. */
export interface TooltipPlace extends Point {
  above: boolean
}

/**
 * Centred over the text line and kept inside the window. Above the line when
 * the box fits between the line and `coverableTop` (the list's top below its
 * bars, or the line's own group header), so that it never lies over them;
 * else below the line when it fits inside the window there; else above.
 */
export function tooltipPosition(
  rect: Rect,
  view: { width: number; height: number },
  coverableTop: number,
): TooltipPlace {
  let left = rect.left + rect.width / 2 - TOOLTIP_WIDTH / 2
  if (left + TOOLTIP_WIDTH > view.width - EDGE) left = view.width - TOOLTIP_WIDTH - EDGE
  if (left < EDGE) left = EDGE
  const roomAbove = (limit: number) => rect.top - TOOLTIP_HEIGHT - EDGE >= Math.max(limit, EDGE)
  const roomBelow = rect.bottom + EDGE + TOOLTIP_HEIGHT <= view.height - EDGE
  const above = roomAbove(coverableTop) || (!roomBelow && roomAbove(0))
  return { left, top: above ? rect.top - EDGE : rect.bottom + EDGE, above }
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

/** A box of `size` at `point`, moved in so that it lies inside the window, 8 px from its edges where it fits. */
export function keepInside(
  point: { x: number; y: number },
  size: { width: number; height: number },
  view: { width: number; height: number },
) {
  return {
    x: Math.max(EDGE, Math.min(point.x, view.width - size.width - EDGE)),
    y: Math.max(EDGE, Math.min(point.y, view.height - size.height - EDGE)),
  }
}
