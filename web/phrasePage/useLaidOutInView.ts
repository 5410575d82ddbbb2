// A group section that starts below the window is kept out of layout
// (content-visibility: hidden, from its class) until it reaches the window,
// so that text nobody has seen yet (the guide groups of the other languages,
// say) costs no layout and loads no font for its script: the engine's own
// content-visibility: auto lays out everything within half a window of it.
// A scroll lays the sections it brings in out before that frame is drawn;
// any other move (a group above collapsed) within a frame. Once laid out, a
// section is `auto`: the engine skips it again by itself when it is far away,
// keeping its size.
import { onBeforeUnmount, onMounted, type Ref } from 'vue'

const waiting = new Set<HTMLElement>()
let observer: IntersectionObserver | null = null

// Above the window's bottom: in it, or above it, where a placeholder size
// would move what the user sees.
function notBelowWindow(section: HTMLElement): boolean {
  return section.getBoundingClientRect().top < window.innerHeight
}

// Laid out in full at once, so that the sections below it are measured by
// where they really stand (an `auto` one counts with its placeholder size
// until the engine has placed it). `auto` comes once a frame has been drawn
// with it: the engine keeps the size it was drawn with only from then on.
function layOut(section: HTMLElement): void {
  waiting.delete(section)
  observer?.unobserve(section)
  section.style.contentVisibility = 'visible'
  requestAnimationFrame(() => requestAnimationFrame(() => (section.style.contentVisibility = 'auto')))
}

// Scroll events come before the frame's layout, so the sections a scroll
// brings in are drawn in that frame.
function layOutScrolledIn(): void {
  for (const section of waiting) if (notBelowWindow(section)) layOut(section)
}

function wait(section: HTMLElement): void {
  if (!observer) {
    observer = new IntersectionObserver((entries) => {
      for (const entry of entries) if (entry.isIntersecting) layOut(entry.target as HTMLElement)
    })
    document.addEventListener('scroll', layOutScrolledIn, { capture: true, passive: true })
  }
  waiting.add(section)
  observer.observe(section)
}

export function useLaidOutInView(section: Ref<HTMLElement | null>): void {
  onMounted(() => {
    const element = section.value
    if (!element) return
    if (typeof IntersectionObserver === 'undefined' || notBelowWindow(element)) layOut(element)
    else wait(element)
  })
  onBeforeUnmount(() => {
    if (!section.value) return
    waiting.delete(section.value)
    observer?.unobserve(section.value)
  })
}
