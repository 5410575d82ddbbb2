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

// The rows that the first worksheet of an XLSX file declares (its dimension),
// read from the zip without parsing the sheet or its shared strings, which
// take most of the time of a large sheet; null where the file declares none
// or is no XLSX zip (an XLS file, a text file).
export function declaredRows(XLSX: typeof Sheet, bytes: Uint8Array): number | null {
  let zip: unknown
  try {
    zip = XLSX.CFB.read(bytes, { type: 'array' })
  } catch {
    return null
  }
  const text = (name: string) => {
    const content = XLSX.CFB.find(zip, `/${name}`)?.content
    return content ? new TextDecoder().decode(content as Uint8Array) : null
  }
  const relation = /<sheet\b[^>]*\br:id="([^"]+)"/.exec(text('xl/workbook.xml') ?? '')?.[1]
  const relations = text('xl/_rels/workbook.xml.rels') ?? ''
  const entry = [...relations.matchAll(/<Relationship\b[^>]*>/g)]
    .map((m) => m[0])
    .find((tag) => tag.includes(`Id="${relation}"`))
  const target = entry && /\bTarget="([^"]+)"/.exec(entry)?.[1]
  if (!relation || !target) return null
  const sheet = text(target.startsWith('/') ? target.slice(1) : `xl/${target}`)
  const dimension = sheet && /<dimension\s+ref="([^"]+)"/.exec(sheet.slice(0, 4096))?.[1]
  if (!dimension) return null
  const range = XLSX.utils.decode_range(dimension)
  return range.e.r - range.s.r + 1
}

// The first worksheet (hidden ones count) as rows of raw cell values over its
// used range; the content decides the format, XLSX and XLS alike. A sheet
// that declares more rows than the limit allows is not read at all.
export function parseSheet(XLSX: typeof Sheet, bytes: Uint8Array, maxDataRows: number): ParsedSheet {
  const declared = declaredRows(XLSX, bytes)
  if (declared !== null && declared - 1 > maxDataRows) return { rows: [], dataRows: declared - 1 }
  const workbook = XLSX.read(bytes, {
    type: 'array',
    sheetRows: maxDataRows + 2,
    dense: true,
    cellHTML: false,
    cellText: false,
  })
  const first = workbook.SheetNames[0]
  if (first === undefined) return { rows: [], dataRows: 0 }
  const sheet = workbook.Sheets[first]
  const rows = XLSX.utils.sheet_to_json<SheetRow>(sheet, { header: 1, raw: true, blankrows: true })
  const reference = sheet['!fullref'] ?? sheet['!ref']
  const range = reference ? XLSX.utils.decode_range(reference) : null
  const rowsInRange = range ? range.e.r - range.s.r + 1 : 0
  return { rows, dataRows: Math.max(rows.length, rowsInRange) - 1 }
}
