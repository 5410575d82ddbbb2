// How the phrase editor splits a stored phrase text into what the text box
// shows and the attachment lines kept behind it, and how it joins them again.
//
// An attachment is a run from "file://" (with at least one more character) to
// the end of its line; a carriage return just before a line feed ends the line.
// The display text drops each run together with the one line break in front
// of it. Writing back puts the display text first and every attachment line
// after it, so that reading the result gives the same display text and list.
import { fileNameOf } from './attachments'
import { characterCount } from './characters'

const RUN = /file:\/\/(?:[^\r\n]|\r(?!\n))+/g
const RUN_WITH_BREAK = /(?:\r?\n)?file:\/\/(?:[^\r\n]|\r(?!\n))+/g
const PREFIX = 'file://'

// The longest message a new phrase may hold, in characters as the user sees
// them and without its attachment lines; the editor and the import apply it
// alike. A longer phrase that the service already holds stays as it is and
// can be edited.
export const PHRASE_TEXT_MAX = 5000

/** The length of a phrase's message, its attachment lines left out. */
export function messageLength(text: string): number {
  return characterCount(displayText(text))
}

export function isMessageTooLong(text: string): boolean {
  return messageLength(text) > PHRASE_TEXT_MAX
}

export interface EditorAttachment {
  /** The whole attachment line, "file://" and the path. */
  filePath: string
  /** The name shown on the chip. */
  fileName: string
}

export function readAttachments(text: string): EditorAttachment[] {
  return Array.from(text.matchAll(RUN), ([run]) => ({
    filePath: run,
    fileName: fileNameOf(run.slice(PREFIX.length)) || 'Unknown File',
  }))
}

export function displayText(text: string): string {
  return text.replace(RUN_WITH_BREAK, '')
}

export function writeBack(display: string, list: readonly EditorAttachment[]): string {
  let text = display
  for (const { filePath } of list) {
    text = text.trim() === '' ? filePath : `${text}\n${filePath}`
  }
  return text
}

/** The text with new attachment lines behind the message; lines already present are skipped. */
export function addAttachmentLines(text: string, lines: readonly string[]): string {
  const list = readAttachments(text)
  for (const line of lines) {
    if (list.some((entry) => entry.filePath === line)) continue
    list.push(...readAttachments(line))
  }
  return writeBack(displayText(text), list)
}

/** The text without the attachment at `index`. */
export function removeAttachment(text: string, index: number): string {
  const list = readAttachments(text)
  list.splice(index, 1)
  return writeBack(displayText(text), list)
}

/** The text after the text box's content became `display`; a typed "file://" run becomes an attachment. */
export function textAfterEdit(text: string, display: string): string {
  const typed = writeBack(display, readAttachments(text))
  return writeBack(displayText(typed), readAttachments(typed))
}

/** A piece of outside text (an AI answer) with every attachment run removed. */
export function withoutAttachmentRuns(value: string): string {
  return displayText(value)
}
