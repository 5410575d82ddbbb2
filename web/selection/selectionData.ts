// The inputs of the toolbar and translation pages: the host's hook argument,
// the page address's query and the optional global value, each read into
// the page's data by one rule. Nothing here trusts the shape of what arrives.
export interface ToolbarData {
  text: string
  x: number
  y: number
}

export interface TranslationData {
  text: string
  mode: string
}

export const TRANSLATE_MODE = 'translate'
export const AI_REPLY_MODE = 'ai-reply'

declare global {
  interface Window {
    setToolbarData?: (data?: unknown) => void
    setTranslationData?: (data?: unknown) => void
    toolbarData?: unknown
    translationData?: unknown
    _toolbarCloseUnlisten?: () => void
  }
}

function field(value: unknown, key: string): unknown {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>)[key] : undefined
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

function coordinateOf(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0
}

// A query parameter as an integer; a missing or unreadable one counts as 0.
function queryInteger(value: string | null): number {
  const parsed = Number.parseInt(value ?? '0', 10)
  return Number.isNaN(parsed) ? 0 : parsed
}

/** The hook's or the global value's data; null (nothing changes) when none was given. */
export function toolbarDataFrom(value: unknown): ToolbarData | null {
  if (value === undefined || value === null) return null
  return { text: textOf(field(value, 'text')), x: coordinateOf(field(value, 'x')), y: coordinateOf(field(value, 'y')) }
}

/** The query's data when it carries a non-empty `text`. */
export function toolbarDataFromQuery(search: string): ToolbarData | null {
  const query = new URLSearchParams(search)
  const text = query.get('text')
  if (!text) return null
  return { text, x: queryInteger(query.get('x')), y: queryInteger(query.get('y')) }
}

/** The hook's or the global value's data; a missing or empty mode is a translation. */
export function translationDataFrom(value: unknown): TranslationData | null {
  if (value === undefined || value === null) return null
  return { text: textOf(field(value, 'text')), mode: textOf(field(value, 'mode')) || TRANSLATE_MODE }
}

/** The query's data when it carries a non-empty `text`. */
export function translationDataFromQuery(search: string): TranslationData | null {
  const query = new URLSearchParams(search)
  const text = query.get('text')
  if (!text) return null
  return { text, mode: query.get('mode') || TRANSLATE_MODE }
}
