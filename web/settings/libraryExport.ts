// Export of the library in memory to a file the user names: a JSON backup of
// the three lists and five preferences, or an XLSX sheet with one row per
// phrase. The chosen file's extension decides the format.
import type { Category, Group, Phrase } from '../api/types'
import { dialog, fs } from '../host'
import { showItemInFolder } from '../host/commands'
import { t } from '../i18n'
import { loadSpreadsheetLibrary } from '../import/spreadsheetLibrary'
import { failureText, writeOnDisk, type FailureTextKeys } from './fileWriteFailure'
import type { ShowToast } from './toastKinds'

export interface BackupSettings {
  theme: string
  language: string
  alwaysOnTop: boolean
  autostart: boolean
  globalHotkey: string
}

export interface BackupFile {
  phrases: Phrase[]
  groups: Group[]
  categories: Category[]
  settings: BackupSettings
}

// Rows of four text cells: category, group, title, text; the first row holds
// the headings.
export type PhraseSheet = string[][]

export interface ExportRequest {
  // The library and preferences at the moment of the click.
  collect: () => BackupFile
  showToast: ShowToast
  now?: () => Date
}

export const DIALOG_FILTERS_EXPORT = [
  { name: 'Excel Files', extensions: ['xlsx'] },
  { name: 'JSON Files', extensions: ['json'] },
]

const two = (n: number) => String(n).padStart(2, '0')

export function defaultExportName(at: Date): string {
  const date = `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}`
  const time = `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`
  return `Velbrook-backup_${date}_${time}`
}

// The part after the last ".", lower-cased; a path without "." is returned
// whole and so matches no format.
export function extensionOf(path: string): string {
  return path.slice(path.lastIndexOf('.') + 1).toLowerCase()
}

export function backupText(backup: BackupFile): string {
  const ordered: BackupFile = {
    phrases: backup.phrases,
    groups: backup.groups,
    categories: backup.categories,
    settings: {
      theme: backup.settings.theme,
      language: backup.settings.language,
      alwaysOnTop: backup.settings.alwaysOnTop,
      autostart: backup.settings.autostart,
      globalHotkey: backup.settings.globalHotkey,
    },
  }
  return JSON.stringify(ordered, null, 2)
}

export function phraseSheetRows(backup: Pick<BackupFile, 'phrases' | 'groups' | 'categories'>): PhraseSheet {
  const rows: PhraseSheet = [
    [
      t('toast.excelHeaders.primaryCategory'),
      t('toast.excelHeaders.secondaryCategory'),
      t('toast.excelHeaders.phraseTitle'),
      t('toast.excelHeaders.phraseContent'),
    ],
  ]
  for (const phrase of backup.phrases) {
    const group = backup.groups.find((g) => g.id === phrase.group_id)
    const category = group ? backup.categories.find((c) => c.id === group.category_id) : undefined
    rows.push([category?.name ?? '', group?.name ?? '', phrase.title ?? '', phrase.text ?? ''])
  }
  return rows
}

export async function writeBackupFile(backup: BackupFile, path: string): Promise<void> {
  try {
    await writeOnDisk(() => fs.writeTextFile(path, backupText(backup)))
  } catch (error) {
    // A fixed log text, kept as written.
    console.error('JSON导出失败:', error)
    throw error
  }
}

// The sheet's name in the interface language; its English name while the
// texts that are loaded later have not arrived (the key itself is no name).
const SHEET_NAME_KEY = 'settings.exportSettings.phrasesSheetName'
function phrasesSheetName(): string {
  const name = t(SHEET_NAME_KEY)
  return name === SHEET_NAME_KEY ? 'Phrases Data' : name
}

export async function writePhraseSheet(backup: BackupFile, path: string): Promise<void> {
  try {
    const XLSX = await loadSpreadsheetLibrary()
    const sheet = XLSX.utils.aoa_to_sheet(phraseSheetRows(backup))
    const workbook = XLSX.utils.book_new()
    XLSX.utils.book_append_sheet(workbook, sheet, phrasesSheetName())
    const bytes = XLSX.write(workbook, { type: 'array', bookType: 'xlsx', compression: true }) as ArrayBuffer
    await writeOnDisk(() => fs.writeFile(path, new Uint8Array(bytes)))
  } catch (error) {
    // A fixed log text, kept as written.
    console.error('Excel导出失败:', error)
    throw error
  }
}

const writers = new Map<string, (backup: BackupFile, path: string) => Promise<void>>([
  ['json', writeBackupFile],
  ['xlsx', writePhraseSheet],
])

const EXPORT_FAILURE: FailureTextKeys = {
  diskFull: 'toast.exportDiskFull',
  cannotWrite: 'toast.exportCannotWrite',
  other: 'toast.exportFailed',
}

export async function exportLibrary(request: ExportRequest): Promise<void> {
  let path: string | null
  try {
    const backup = request.collect()
    const defaultPath = defaultExportName((request.now ?? (() => new Date()))())
    path = await dialog.save({ defaultPath, filters: DIALOG_FILTERS_EXPORT })
    if (!path) return
    const write = writers.get(extensionOf(path))
    if (!write) {
      request.showToast(t('toast.unsupportedFileFormat'), 'error')
      return
    }
    await write(backup, path)
    request.showToast(t('toast.exportSuccess'), 'success')
  } catch (error) {
    // A fixed log text, kept as written.
    console.error('导出数据失败:', error)
    request.showToast(failureText(error, EXPORT_FAILURE), 'error')
    return
  }
  try {
    await showItemInFolder({ file_path: path })
  } catch (error) {
    // A fixed log text, kept as written.
    console.error('打开文件位置失败:', error)
  }
}
