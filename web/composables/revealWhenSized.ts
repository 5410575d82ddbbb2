// A box that opens above its button inside the editor's scrolling fields
// (emoji picker, AI menu) is scrolled into view once it has its size, so
// that no part of it stays hidden under the dialog's header.
export function revealWhenSized(box: Element) {
  if (typeof ResizeObserver === 'undefined') return
  const observer = new ResizeObserver(() => {
    if (!box.isConnected) return observer.disconnect()
    if (box.getBoundingClientRect().height === 0) return
    observer.disconnect()
    box.scrollIntoView({ block: 'nearest' })
  })
  observer.observe(box)
}
