import { describe, expect, it } from 'vitest'
import { keepInside, menuPosition, previewAnchor, tooltipPosition } from './placement'
import { numbered, renumberSiblings } from '../library/reorder'

describe('tooltip placement (window 400 x 600)', () => {
  // `cover` is the highest point the tooltip may cover (bars and the line's
  // group header lie above it); `at.top` is the tooltip's bottom edge when above.
  it.each([
    {
      name: 'centred above',
      rect: { left: 100, top: 300, width: 200, bottom: 320 },
      cover: 0,
      at: { left: 50, top: 292, above: true },
    },
    {
      name: 'held off the left edge',
      rect: { left: 0, top: 300, width: 100, bottom: 320 },
      cover: 0,
      at: { left: 8, top: 292, above: true },
    },
    {
      name: 'held off the right edge',
      rect: { left: 300, top: 300, width: 100, bottom: 320 },
      cover: 0,
      at: { left: 92, top: 292, above: true },
    },
    {
      name: 'below when no room above',
      rect: { left: 100, top: 90, width: 200, bottom: 110 },
      cover: 0,
      at: { left: 50, top: 118, above: false },
    },
    {
      name: 'exactly room above',
      rect: { left: 100, top: 208, width: 200, bottom: 228 },
      cover: 100,
      at: { left: 50, top: 200, above: true },
    },
    {
      name: 'below, off the bars or the group header',
      rect: { left: 100, top: 207, width: 200, bottom: 227 },
      cover: 100,
      at: { left: 50, top: 235, above: false },
    },
    {
      name: 'above after all, when below runs out of the window',
      rect: { left: 100, top: 500, width: 200, bottom: 520 },
      cover: 450,
      at: { left: 50, top: 492, above: true },
    },
    {
      name: 'wider than the window: at the left edge',
      rect: { left: 0, top: 300, width: 250, bottom: 320 },
      view: 250,
      cover: 0,
      at: { left: 8, top: 292, above: true },
    },
  ])('$name', ({ rect, cover, view, at }) => {
    expect(tooltipPosition(rect, { width: view ?? 400, height: 600 }, cover)).toEqual(at)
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

describe('a drawn menu moved inside the window (350 x 600)', () => {
  it.each([
    { name: 'fits where it is', at: { x: 100, y: 100 }, size: { width: 150, height: 200 }, to: { x: 100, y: 100 } },
    {
      name: 'wider than guessed, at the right edge',
      at: { x: 214, y: 100 },
      size: { width: 190, height: 200 },
      to: { x: 152, y: 100 },
    },
    { name: 'off the bottom', at: { x: 10, y: 500 }, size: { width: 150, height: 200 }, to: { x: 10, y: 392 } },
    { name: 'left of the window', at: { x: -5, y: 100 }, size: { width: 150, height: 200 }, to: { x: 8, y: 100 } },
    { name: 'wider than the window', at: { x: 40, y: 0 }, size: { width: 400, height: 200 }, to: { x: 8, y: 8 } },
  ])('$name', ({ at, size, to }) => {
    expect(keepInside(at, size, { width: 350, height: 600 })).toEqual(to)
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
