// The reorder lists that a drop sends to the service.
import type { ReorderPair } from '../api/types'

/** Positions from 1 in the given order. */
export function numbered(ids: readonly string[]): ReorderPair[] {
  return ids.map((id, index) => ({ id, sort_order: index + 1 }))
}

/**
 * A drop in a filtered list (a search): the whole sibling list is renumbered,
 * so hidden siblings never share a position with shown ones. The dragged item
 * goes just before the shown sibling that now follows it, or after the last
 * shown sibling when none follows. Null when its order among the shown
 * siblings did not change.
 *
 * siblings: every sibling in browsing order; shownBefore/shownAfter: the
 * shown siblings before and after the drop.
 */
export function renumberSiblings(
  siblings: readonly string[],
  shownBefore: readonly string[],
  shownAfter: readonly string[],
  draggedId: string,
): ReorderPair[] | null {
  if (shownBefore.length === shownAfter.length && shownBefore.every((id, i) => id === shownAfter[i])) return null
  const at = shownAfter.indexOf(draggedId)
  if (at < 0 || !siblings.includes(draggedId)) return null
  const rest = siblings.filter((id) => id !== draggedId)
  const follower = shownAfter[at + 1]
  let insertAt: number
  if (follower !== undefined) {
    insertAt = rest.indexOf(follower)
  } else {
    const others = shownAfter.filter((id) => id !== draggedId)
    const lastShown = others[others.length - 1]
    insertAt = lastShown === undefined ? rest.length : rest.indexOf(lastShown) + 1
  }
  if (insertAt < 0) return null
  rest.splice(insertAt, 0, draggedId)
  return numbered(rest)
}
