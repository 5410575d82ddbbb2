// An e-mail address as the pieces a line may break between: before its @
// and before each dot, never inside a name ("priya", ".ramanathan",
// "@owner", ".example", ".test").
export function addressParts(address: string): string[] {
  return address.split(/(?=[@.])/).filter((part) => part !== '')
}
