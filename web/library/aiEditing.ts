// The text rules of AI editing. An answer only ever replaces message text:
// a selection is spliced into the display text and the attachment lines are
// written back behind it, and any attachment run in the answer is dropped so
// that an answer can never add a local file to a send.
import type { AiResult } from '../api/aiApi'
import { displayText, readAttachments, withoutAttachmentRuns, writeBack } from './phraseText'

export interface TextSelection {
  start: number
  end: number
  text: string
}

/** The answer's text without attachment runs, or null when it is unusable. */
export function usableOutput(result: unknown): string | null {
  const answer = result as AiResult | null
  if (!answer || answer.success !== true || typeof answer.data?.output_text !== 'string') return null
  const output = withoutAttachmentRuns(answer.data.output_text)
  return output.trim() === '' ? null : output
}

/** What the action works on: a non-blank selection, else the whole message. */
export function actionInput(text: string, selection: TextSelection | null): string {
  const selected = selection ? withoutAttachmentRuns(selection.text) : ''
  return selected.trim() !== '' ? selected : displayText(text)
}

/** The full text after the answer replaced the selection, or the whole message. */
export function editedText(text: string, output: string, selection: TextSelection | null): string {
  const display = displayText(text)
  const useSelection = selection && withoutAttachmentRuns(selection.text).trim() !== ''
  const message = useSelection ? display.slice(0, selection.start) + output + display.slice(selection.end) : output
  return writeBack(message, readAttachments(text))
}

/** Insert: the prior message, a line break and the edited message, with the prior attachments. */
export function insertedText(prior: string, edited: string): { text: string; highlightStart: number } {
  const before = displayText(prior)
  const blank = before.trim() === ''
  const message = blank ? displayText(edited) : `${before}\n${displayText(edited)}`
  return { text: writeBack(message, readAttachments(prior)), highlightStart: blank ? 0 : before.length + 1 }
}
