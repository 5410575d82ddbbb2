// Keeping the list's place across a redraw of all its rows (sort mode on or
// off): the first visible phrase row, or the group header above it, is found
// again afterwards and scrolled back to where it was.
export interface ListAnchor {
  selector: string
  offset: number
}

const HEADER = '[data-testid=group-header]'

/** The first visible row or header of the scrolled box, and its distance from the box's top. */
export function captureAnchor(scroller: HTMLElement): ListAnchor | null {
  const top = scroller.getBoundingClientRect().top
  // Only the first section that reaches into view is looked into: the rest may not be laid out.
  for (const section of scroller.querySelectorAll<HTMLElement>('[data-group-id]')) {
    if (section.getBoundingClientRect().bottom <= top) continue
    const sectionSelector = `[data-group-id="${CSS.escape(section.dataset.groupId ?? '')}"]`
    const header = section.querySelector<HTMLElement>(HEADER)
    if (header && header.getBoundingClientRect().bottom > top) {
      return { selector: `${sectionSelector} ${HEADER}`, offset: header.getBoundingClientRect().top - top }
    }
    for (const row of section.querySelectorAll<HTMLElement>('[data-phrase-id]')) {
      const box = row.getBoundingClientRect()
      if (box.bottom > top)
        return { selector: `[data-phrase-id="${CSS.escape(row.dataset.phraseId ?? '')}"]`, offset: box.top - top }
    }
  }
  return null
}

/** Scrolls so that the anchor stands where it stood; false, doing nothing, while it is not drawn. */
export function restoreAnchor(scroller: HTMLElement, anchor: ListAnchor): boolean {
  const element = scroller.querySelector<HTMLElement>(anchor.selector)
  if (!element) return false
  scroller.scrollTop += element.getBoundingClientRect().top - scroller.getBoundingClientRect().top - anchor.offset
  return true
}
