// A refused form answers where the user looks: its first field marked
// invalid (aria-invalid) is scrolled into view together with its message
// (the field's box, marked data-form-field) and takes the focus. Every form
// dialog calls this when it refuses a submit.
import { nextTick } from 'vue'

export async function revealInvalidField(form: HTMLElement | null | undefined): Promise<boolean> {
  // The messages are drawn at the next render.
  await nextTick()
  const field = form?.querySelector<HTMLElement>('[aria-invalid="true"]')
  if (!field) return false
  const box = field.closest<HTMLElement>('[data-form-field]') ?? field
  // The whole box first (its message may lie below the field), then the field
  // itself, for a box taller than the visible area.
  box.scrollIntoView({ block: 'nearest' })
  field.scrollIntoView({ block: 'nearest' })
  field.focus({ preventScroll: true })
  return true
}
