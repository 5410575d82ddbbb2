// How the phrase browser reads the attachment lines of a phrase text.
//
// An attachment is "file://" followed by the rest of its line, wherever it
// starts in that line. A carriage return just before a line feed belongs to
// the line ending, as the host reads it, and is never part of a path. The
// browser never splits a text for sending: a send passes the whole text and
// the host separates message and attachments itself.

const ATTACHMENT = /file:\/\/(?:[^\r\n]|\r(?!\n))+/g
const PREFIX = 'file://'
const IMAGE_EXTENSIONS = new Set(['.jpg', '.jpeg', '.png', '.gif', '.bmp', '.webp', '.svg'])

export interface Attachment {
  path: string
  fileName: string
  isImage: boolean
}

/** The text with its attachments removed, trimmed at both ends. */
export function messageText(text: string | null | undefined): string {
  if (!text) return ''
  return text.replace(ATTACHMENT, '').trim()
}

/** The attachments of a text, in order of appearance. */
export function attachments(text: string | null | undefined): Attachment[] {
  if (!text) return []
  return Array.from(text.matchAll(ATTACHMENT), (match) => {
    const path = match[0].slice(PREFIX.length)
    return { path, fileName: fileNameOf(path), isImage: isImageLink(path) }
  })
}

/** The part of a path after its last separator of either kind. */
export function fileNameOf(path: string): string {
  const afterSlash = path.slice(path.lastIndexOf('/') + 1)
  return afterSlash.slice(afterSlash.lastIndexOf('\\') + 1)
}

/** Whether a path names a picture, by its last extension, ignoring case. */
export function isImageLink(path: string): boolean {
  const dot = path.lastIndexOf('.')
  if (dot < 0) return false
  return IMAGE_EXTENSIONS.has(path.slice(dot).toLowerCase())
}

/** A path that names a network share; reading it for a preview could reach any machine. */
export function isNetworkPath(path: string): boolean {
  return /^[\\/]{2}/.test(path)
}
