// Outside text (the service's messages) is shown as plain text in its own
// order: the embedding, override and isolate controls (U+202A..U+202E,
// U+2066..U+2069) that would reorder it, and the interface text around it,
// are removed. Vue draws it as text, never as markup.

const DIRECTION_CONTROLS = /[\u202A-\u202E\u2066-\u2069]/g

export function withoutDirectionControls(text: string): string {
  return text.replace(DIRECTION_CONTROLS, '')
}
