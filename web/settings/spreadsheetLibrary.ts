// SheetJS is large and only the export and the import need it, so it is kept
// out of the start-up bundle and loaded on first use. The first load's time
// is kept for the benchmarks.
type SheetLibrary = typeof import('@e965/xlsx')

let loading: Promise<SheetLibrary> | null = null
let firstLoadMs: number | null = null

export function loadSpreadsheetLibrary(): Promise<SheetLibrary> {
  if (!loading) {
    const started = performance.now()
    loading = import('@e965/xlsx').then(
      (library) => {
        firstLoadMs = performance.now() - started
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

export function spreadsheetLibraryLoadMs(): number | null {
  return firstLoadMs
}
