// A wrapped message's last line: without a rule the browser may leave one or
// two characters alone there (Japanese "…ください" ending as "い。"). The
// last few characters, up to a blank, are kept on one line instead.
const KEPT_CHARACTERS = 5

/** The text as [what may wrap anywhere, its end that stays on one line]. */
export function splitLineEnd(text: string): [string, string] {
  const characters = Array.from(text)
  let start = characters.length
  while (start > 0 && characters.length - start < KEPT_CHARACTERS && !/\s/.test(characters[start - 1])) start--
  return [characters.slice(0, start).join(''), characters.slice(start).join('')]
}
