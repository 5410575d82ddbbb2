// What the selection pages ask of the host: the toolbar opens the translation
// window a little right of and below its point; both pages copy a text.
import * as host from '../host/commands'

// The translation window opens this far right of and below the toolbar's point.
const TRANSLATION_OFFSET = 50

export function openTranslationWindow(point: { x: number; y: number }, text: string, mode: string): Promise<string> {
  return host.createTranslationWindow({ x: point.x + TRANSLATION_OFFSET, y: point.y + TRANSLATION_OFFSET, text, mode })
}

export function copyText(text: string): Promise<null> {
  return host.copyToClipboard({ text })
}
