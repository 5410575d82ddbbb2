// How the names of groups and categories compare: blanks at either end and
// letter case do not make a name of its own ("Work", " work", "WORK\t" are
// one name; "Wörk" is another).
export function nameKey(name: unknown): string {
  return String(name ?? '')
    .trim()
    .toLowerCase()
}

export function sameName(a: unknown, b: unknown): boolean {
  return nameKey(a) === nameKey(b)
}
