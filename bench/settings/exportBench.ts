// Runs inside the host's page: times the library export's two writers with a
// large library, from the collected state to the file written through the
// host's file-system service (the save dialog, which waits for the user, is
// left out).
import { makeLibrary } from '../library/pageBench'
import { fs, path } from '../../web/host'
import { backupText, writeBackupFile, writePhraseSheet, type BackupFile } from '../../web/settings/libraryExport'

export interface ExportBenchOptions {
  categories: number
  groups: number
  phrases: number
  rounds: number
}

export interface ExportBenchRound {
  jsonMs: number
  xlsxMs: number
  // Parts of the JSON export: the text alone, and its bytes sent as bytes.
  jsonTextMs: number
  jsonAsBytesMs: number
  jsonBytes: number
  // The size of the library the round exported.
  library: { categories: number; groups: number; phrases: number }
}

export async function runExportBench(options: ExportBenchOptions): Promise<ExportBenchRound[]> {
  const library = makeLibrary({ ...options, words: [] })
  const backup: BackupFile = {
    ...library,
    settings: { theme: 'light', language: 'en', alwaysOnTop: false, autostart: false, globalHotkey: 'Ctrl+Shift+S' },
  }
  const folder = await path.appDataDir()
  const rounds: ExportBenchRound[] = []
  for (let round = 0; round < options.rounds; round++) {
    let start = performance.now()
    await writeBackupFile(backup, `${folder}/bench-export.json`)
    const jsonMs = performance.now() - start
    start = performance.now()
    await writePhraseSheet(backup, `${folder}/bench-export.xlsx`)
    const xlsxMs = performance.now() - start
    start = performance.now()
    const text = backupText(backup)
    const jsonTextMs = performance.now() - start
    start = performance.now()
    const bytes = new TextEncoder().encode(text)
    await fs.writeFile(`${folder}/bench-export-bytes.json`, bytes)
    const jsonAsBytesMs = performance.now() - start
    const size = { categories: backup.categories.length, groups: backup.groups.length, phrases: backup.phrases.length }
    rounds.push({ jsonMs, xlsxMs, jsonTextMs, jsonAsBytesMs, jsonBytes: bytes.length, library: size })
  }
  return rounds
}
