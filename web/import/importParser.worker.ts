// Parses an import file off the page's thread; answers { ok, value } or
// { ok: false, error } with the error's text.
import * as XLSX from '@e965/xlsx'
import { base64ToBytes } from '../host/base64'
import { parseBackup, parseSheet } from './importParsing'
import type { ParseRequest } from './importParserClient'

self.onmessage = (event: MessageEvent<ParseRequest>) => {
  const request = event.data
  try {
    const value =
      request.kind === 'backup'
        ? parseBackup(request.text)
        : parseSheet(XLSX, base64ToBytes(request.base64), request.maxDataRows)
    self.postMessage({ ok: true, value })
  } catch (error) {
    self.postMessage({ ok: false, error: error instanceof Error ? `${error.name}: ${error.message}` : String(error) })
  }
}
