// Runs the parsing of an import file in a worker of its own, so that the
// window keeps answering while a large file is read. Where no worker can be
// made (unit tests), the same functions run in place.
import { base64ToBytes } from '../host/base64'
import { parseBackup, parseSheet, type ParsedBackup, type ParsedSheet } from './importParsing'
import { loadSpreadsheetLibrary } from './spreadsheetLibrary'

// A sheet travels as the Base64 text the host sends, decoded in the worker.
export type ParseRequest = { kind: 'backup'; text: string } | { kind: 'sheet'; base64: string; maxDataRows: number }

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
    worker.postMessage(request)
  })
}

export function parseBackupText(text: string): Promise<ParsedBackup> {
  if (typeof Worker === 'undefined') return Promise.resolve().then(() => parseBackup(text))
  return inWorker({ kind: 'backup', text })
}

export async function parseSheetBase64(base64: string, maxDataRows: number): Promise<ParsedSheet> {
  if (typeof Worker === 'undefined')
    return parseSheet(await loadSpreadsheetLibrary(), base64ToBytes(base64), maxDataRows)
  return inWorker({ kind: 'sheet', base64, maxDataRows })
}
