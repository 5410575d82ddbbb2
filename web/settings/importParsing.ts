// The heavy part of reading an import file, kept free of the page so that it
// runs in a worker: JSON text to a value, spreadsheet bytes to rows. A sheet
// is read no further than one row past the phrase limit, so a huge sheet is
// refused without being read whole.
import type * as Sheet from '@e965/xlsx'

export type SheetRow = unknown[]

export interface ParsedBackup {
  data: unknown
  // Elements of its `phrases` list, or 0 without one.
  phraseCount: number
}

export interface ParsedSheet {
  // The first worksheet's rows, the heading row included, up to the limit.
  rows: SheetRow[]
  // Rows below the heading that the sheet declares, also beyond those read.
  dataRows: number
}

export function parseBackup(text: string): ParsedBackup {
  const data: unknown = JSON.parse(text.replace(/^\uFEFF/, ''))
  const phrases = typeof data === 'object' && data !== null ? (data as { phrases?: unknown }).phrases : undefined
  return { data, phraseCount: Array.isArray(phrases) ? phrases.length : 0 }
}

// The first worksheet (hidden ones count) as rows of raw cell values over its
// used range; the content decides the format, XLSX and XLS alike.
export function parseSheet(XLSX: typeof Sheet, bytes: Uint8Array, maxDataRows: number): ParsedSheet {
  const workbook = XLSX.read(bytes, { type: 'array', sheetRows: maxDataRows + 2, dense: true, cellHTML: false, cellText: false })
  const first = workbook.SheetNames[0]
  if (first === undefined) return { rows: [], dataRows: 0 }
  const sheet = workbook.Sheets[first]
  const rows = XLSX.utils.sheet_to_json<SheetRow>(sheet, { header: 1, raw: true, blankrows: true })
  const declared = sheet['!fullref'] ?? sheet['!ref']
  const range = declared ? XLSX.utils.decode_range(declared) : null
  const declaredRows = range ? range.e.r - range.s.r + 1 : 0
  return { rows, dataRows: Math.max(rows.length, declaredRows) - 1 }
}
