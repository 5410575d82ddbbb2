// SheetJS is large and only the export and the import need it, so it is kept
// out of the start-up bundle and loaded on first use. The first load is
// recorded as the performance measure "spreadsheet-library-load".
type SheetLibrary = typeof import('@e965/xlsx')

export const LOAD_MEASURE = 'spreadsheet-library-load'

let loading: Promise<SheetLibrary> | null = null

export function loadSpreadsheetLibrary(): Promise<SheetLibrary> {
  if (!loading) {
    const start = performance.now()
    loading = import('@e965/xlsx').then(
      (library) => {
        performance.measure(LOAD_MEASURE, { start, end: performance.now() })
        return library
      },
      (error) => {
        loading = null
        throw error
      },
    )
  }
  return loading
}
