// The colours of categories, groups and phrase titles.

// The ten colours of the colour picker, by name.
export const PALETTE_COLOR = {
  orange: '#FF6900',
  amber: '#FCB900',
  mint: '#7BDCB5',
  green: '#00D084',
  blue: '#3B82F6',
  sky: '#0693E3',
  grey: '#ABB8C3',
  red: '#EB144C',
  pink: '#F78DA7',
  purple: '#9900EF',
} as const

// The palette in the picker's order.
export const PALETTE: readonly string[] = Object.values(PALETTE_COLOR)

/** The colour of a record that has none of its own: the palette's blue, in lower case. */
export const DEFAULT_COLOR = PALETTE_COLOR.blue.toLowerCase()
