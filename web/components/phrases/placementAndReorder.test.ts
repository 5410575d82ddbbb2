import { describe, expect, it } from 'vitest'
import { menuPosition, previewAnchor, tooltipPosition } from './placement'
import { numbered, renumberSiblings } from './reorder'

describe('tooltip placement (window 400 px wide)', () => {
  it.each([
    { name: 'centred above', rect: { left: 100, top: 300, width: 200, bottom: 320 }, at: { left: 50, top: 192 } },
    { name: 'held off the left edge', rect: { left: 0, top: 300, width: 100, bottom: 320 }, at: { left: 8, top: 192 } },
    { name: 'held off the right edge', rect: { left: 300, top: 300, width: 100, bottom: 320 }, at: { left: 92, top: 192 } },
    { name: 'below when no room above', rect: { left: 100, top: 90, width: 200, bottom: 110 }, at: { left: 50, top: 118 } },
  ])('$name', ({ rect, at }) => {
    expect(tooltipPosition(rect, 400)).toEqual(at)
  })

  it('preview anchor: the chip centre, 10 px above its top', () => {
    expect(previewAnchor({ left: 20, top: 200, width: 60 })).toEqual({ x: 50, y: 190 })
  })
})

describe('menu placement (window 400 x 600)', () => {
  it.each([
    { kind: 'group', x: 300, y: 100, at: { x: 248, y: 100 } },
    { kind: 'group', x: 200, y: 100, at: { x: 200, y: 100 } },
    { kind: 'phrase', x: 240, y: 420, at: { x: 240, y: 420 } },
    { kind: 'phrase', x: 241, y: 421, at: { x: 232, y: 412 } },
    { kind: 'category', x: -5, y: 500, at: { x: -5, y: 352 } },
  ] as const)('$kind menu at $x,$y goes to $at', ({ kind, x, y, at }) => {
    expect(menuPosition(kind, x, y, 400, 600)).toEqual(at)
  })
})

describe('reorder lists', () => {
  it('numbers from 1 in the new order', () => {
    expect(numbered(['b', 'c', 'a'])).toEqual([
      { id: 'b', sort_order: 1 },
      { id: 'c', sort_order: 2 },
      { id: 'a', sort_order: 3 },
    ])
  })

  // Siblings a..f; a search shows only b, d and f.
  const siblings = ['a', 'b', 'c', 'd', 'e', 'f']
  it.each([
    { name: 'f before b', after: ['f', 'b', 'd'], dragged: 'f', order: ['a', 'f', 'b', 'c', 'd', 'e'] },
    { name: 'b after d', after: ['d', 'b', 'f'], dragged: 'b', order: ['a', 'c', 'd', 'e', 'b', 'f'] },
    { name: 'b to the end', after: ['d', 'f', 'b'], dragged: 'b', order: ['a', 'c', 'd', 'e', 'f', 'b'] },
    { name: 'd to the front', after: ['d', 'b', 'f'], dragged: 'd', order: ['a', 'd', 'b', 'c', 'e', 'f'] },
  ])('$name renumbers every sibling without collisions', ({ after, dragged, order }) => {
    const pairs = renumberSiblings(siblings, ['b', 'd', 'f'], after, dragged)!
    expect(pairs.map((p) => p.id)).toEqual(order)
    expect(pairs.map((p) => p.sort_order)).toEqual([1, 2, 3, 4, 5, 6])
  })

  it.each([
    { name: 'unchanged shown order', after: ['b', 'd', 'f'], dragged: 'b' },
    { name: 'dragged item not a sibling', after: ['d', 'x', 'f'], dragged: 'x' },
  ])('sends nothing: $name', ({ after, dragged }) => {
    expect(renumberSiblings(siblings, ['b', 'd', 'f'], after, dragged)).toBeNull()
  })
})
