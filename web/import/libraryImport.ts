// The import button: the user picks a JSON backup or a spreadsheet, and its
// contents are added to the library. Nothing escapes from here: every
// outcome ends as a toast and a console line.
import { isServiceUnreachable, UNREACHABLE_KEY } from '../api/serviceFailure'
import { dialog, fs } from '../host'
import { t } from '../i18n'
import { applyBackupFile, validateBackupFile } from './backupImport'
import { logError } from '../settings/errorLine'
import { showImportResult } from './importResult'
import type { ImportContext, LibraryTarget } from './importTarget'
import { fileTooLarge, ImportRefusal, MAX_IMPORT_BYTES, MAX_IMPORT_PHRASES, tooManyPhrases } from './importLimits'
import { parseBackupText, parseSheetBase64 } from './importParserClient'
import { applyPhraseSheetRows } from './phraseSheetImport'

export { applyBackupFile, validateBackupFile } from './backupImport'
export { applyPhraseSheetRows } from './phraseSheetImport'
export type { ImportContext, ImportCounts, LibraryTarget } from './importTarget'

export interface ImportRequest extends ImportContext {
  // The page's busy flag: set while an import runs.
  page: { isImporting: boolean }
}

export const DIALOG_FILTERS_IMPORT = [
  { name: 'Excel Files', extensions: ['xls', 'xlsx'] },
  { name: 'JSON Files', extensions: ['json'] },
]

// A backup that failed its check; its message is what the user is told.
export class BackupValidationError extends Error {
  constructor(readonly reason: string) {
    super(`JSON格式验证失败：${reason}`)
  }
}

export async function reloadLibrary(library: LibraryTarget): Promise<void> {
  await Promise.all([library.loadCategories(), library.loadGroups(), library.loadPhrases()])
}

const withOneHotkeyRegistration = <T>(library: LibraryTarget, work: () => Promise<T>): Promise<T> =>
  library.batchPhraseShortcuts ? library.batchPhraseShortcuts(work) : work()

export async function importBackupFile(path: string, context: ImportContext): Promise<void> {
  try {
    const { data, phraseCount } = await parseBackupText(await fs.readTextFile(path, { maxBytes: MAX_IMPORT_BYTES }))
    if (phraseCount > MAX_IMPORT_PHRASES) throw tooManyPhrases(phraseCount)
    const validation = validateBackupFile(data)
    if (!validation.valid) throw new BackupValidationError(validation.message)
    const counts = await withOneHotkeyRegistration(context.library, () => applyBackupFile(data, context))
    showImportResult(counts, context.showToast)
    await reloadLibrary(context.library)
  } catch (error) {
    logError('JSON导入失败:', error)
    context.showToast(t('toast.jsonImportFailed'), 'error')
    throw error
  }
}

export async function importPhraseSheet(path: string, context: ImportContext): Promise<void> {
  let rows
  try {
    const sheet = await parseSheetBase64(
      await fs.readFileAsBase64(path, { maxBytes: MAX_IMPORT_BYTES }),
      MAX_IMPORT_PHRASES,
    )
    if (sheet.dataRows > MAX_IMPORT_PHRASES) throw tooManyPhrases(sheet.dataRows)
    rows = sheet.rows
  } catch (error) {
    if (error instanceof ImportRefusal) throw error
    logError('Failed to parse Excel file:', error)
    context.showToast(t('toast.excelParseFailed'), 'error')
    throw error
  }
  await withOneHotkeyRegistration(context.library, () => applyPhraseSheetRows(rows, context))
}

async function importChosenFile(path: string, context: ImportContext): Promise<void> {
  const lower = path.toLowerCase()
  const read = lower.endsWith('.json')
    ? importBackupFile
    : lower.endsWith('.xls') || lower.endsWith('.xlsx')
      ? importPhraseSheet
      : null
  if (!read) {
    console.error('不支持的文件格式')
    context.showToast(t('toast.fileFormatNotSupported'), 'error')
    return
  }
  if ((await fs.stat(path)).size > MAX_IMPORT_BYTES) throw fileTooLarge()
  return read(path, context)
}

export async function importLibrary(request: ImportRequest): Promise<void> {
  if (request.page.isImporting) return
  // Every record of an import is created on the service, which a guest
  // cannot do: say so before a file is chosen, rather than count failures.
  if (!request.library.isLoggedIn) {
    request.showToast(t('toast.importNeedsSignIn'), 'error')
    return
  }
  let path: string | null
  try {
    path = await dialog.open({ multiple: false, filters: DIALOG_FILTERS_IMPORT })
  } catch (error) {
    logError('打开文件对话框失败:', error)
    request.showToast(t('toast.openDialogFailed'), 'error')
    return
  }
  if (!path || request.page.isImporting) return
  request.page.isImporting = true
  try {
    await importChosenFile(path, request)
  } catch (error) {
    logError('导入失败:', error)
    const shown =
      error instanceof BackupValidationError
        ? error.reason
        : error instanceof ImportRefusal
          ? error.message
          : isServiceUnreachable(error)
            ? t(UNREACHABLE_KEY)
            : t('toast.importFailed')
    request.showToast(shown, 'error')
  } finally {
    request.page.isImporting = false
  }
}
