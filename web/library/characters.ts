// Text lengths as the user sees them: every counter and every length limit of
// the forms (group, category and display names, the phrase title and text)
// counts grapheme clusters, so that an emoji, a flag or a letter with its
// accents is one character wherever it is counted.

const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' })

/** Characters as the user sees them (grapheme clusters). */
export function characterCount(text: string): number {
  let count = 0
  for (const _ of graphemes.segment(text)) count++
  return count
}

/** The first `max` characters of `text`; the text itself when it is no longer. */
export function cutToCharacters(text: string, max: number): string {
  let count = 0
  for (const { index } of graphemes.segment(text)) if (count++ === max) return text.slice(0, index)
  return text
}

// Blanks, combining marks and format characters (zero-width spaces and
// joiners, direction marks) draw nothing of their own.
const INVISIBLE = /[\s\p{M}\p{Cf}]/gu

/** Whether a name shows anything: one of blanks, lone marks or zero-width characters does not. */
export function hasVisibleCharacter(text: string): boolean {
  return text.replace(INVISIBLE, '') !== ''
}
