// A group section is laid out only while it is in the window: outside it,
// it is content-visibility: hidden and keeps its last size, so that text
// nobody sees (the guide groups of the other languages, say) costs no layout
// and loads no font for its script. The engine's own content-visibility:
// auto would lay out everything within half a window of it. A scroll lays
// the sections it brings in out before that frame is drawn; any other move
// (a group above collapsed, the groups reordered) within a frame.
import { onBeforeUnmount, onMounted, type Ref } from 'vue'

const sections = new Set<HTMLElement>()
let observer: IntersectionObserver | null = null

function inWindow(section: HTMLElement): boolean {
  const box = section.getBoundingClientRect()
  return box.top < window.innerHeight && box.bottom > 0
}

function show(section: HTMLElement, laidOut: boolean): void {
  section.style.contentVisibility = laidOut ? 'visible' : 'hidden'
}

// Scroll events come before the frame's layout, so the sections a scroll
// brings in are drawn in that frame; the observer hides those it takes out.
function showScrolledIn(): void {
  for (const section of sections) if (section.style.contentVisibility === 'hidden' && inWindow(section)) show(section, true)
}

function sectionsObserver(): IntersectionObserver {
  if (!observer) {
    observer = new IntersectionObserver((entries) => {
      for (const entry of entries) show(entry.target as HTMLElement, entry.isIntersecting)
    })
    document.addEventListener('scroll', showScrolledIn, { capture: true, passive: true })
  }
  return observer
}

export function useLaidOutInView(section: Ref<HTMLElement | null>): void {
  onMounted(() => {
    const element = section.value
    if (!element) return
    if (typeof IntersectionObserver === 'undefined') return show(element, true)
    // A section comes hidden (its class) until it is measured here, with the
    // sections above laid out, so by where it really stands.
    show(element, inWindow(element))
    sections.add(element)
    sectionsObserver().observe(element)
  })
  onBeforeUnmount(() => {
    if (!section.value) return
    sections.delete(section.value)
    observer?.unobserve(section.value)
  })
}
