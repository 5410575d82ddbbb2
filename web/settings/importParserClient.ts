// Runs the parsing of an import file in a worker of its own, so that the
// window keeps answering while a large file is read. Where no worker can be
// made (unit tests), the same functions run in place.
import { parseBackup, parseSheet, type ParsedBackup, type ParsedSheet } from './importParsing'
import { loadSpreadsheetLibrary } from './spreadsheetLibrary'

export type ParseRequest = { kind: 'backup'; text: string } | { kind: 'sheet'; bytes: Uint8Array; maxDataRows: number }

type Answer = { ok: true; value: unknown } | { ok: false; error: string }

function inWorker<T>(request: ParseRequest): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const worker = new Worker(new URL('./importParser.worker.ts', import.meta.url), { type: 'module' })
    const finish = () => worker.terminate()
    worker.onmessage = (event: MessageEvent<Answer>) => {
      finish()
      if (event.data.ok) resolve(event.data.value as T)
      else reject(new Error(event.data.error))
    }
    worker.onerror = (event) => {
      finish()
      reject(new Error(event.message || 'The import worker failed'))
    }
    const transfer = request.kind === 'sheet' ? [request.bytes.buffer] : []
    worker.postMessage(request, transfer)
  })
}

export function parseBackupText(text: string): Promise<ParsedBackup> {
  if (typeof Worker === 'undefined') return Promise.resolve().then(() => parseBackup(text))
  return inWorker({ kind: 'backup', text })
}

export async function parseSheetBytes(bytes: Uint8Array, maxDataRows: number): Promise<ParsedSheet> {
  if (typeof Worker === 'undefined') return parseSheet(await loadSpreadsheetLibrary(), bytes, maxDataRows)
  return inWorker({ kind: 'sheet', bytes, maxDataRows })
}
