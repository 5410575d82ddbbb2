// The import button: the user picks a JSON backup or a spreadsheet, and its
// contents are added to the library. Nothing escapes from here: every
// outcome ends as a toast and a console line.
import { isServiceUnreachable, UNREACHABLE_KEY } from '../api/serviceFailure'
import { dialog, fs } from '../host'
import { t } from '../i18n'
import { applyBackupFile, validateBackupFile } from './backupImport'
import { showImportResult } from './importResult'
import type { ImportContext } from './importTarget'
import { fileTooLarge, ImportRefusal, MAX_IMPORT_BYTES, MAX_IMPORT_PHRASES, tooManyPhrases } from './importLimits'
import { parseBackupText, parseSheetBase64 } from './importParserClient'
import { applyPhraseSheetRows } from './phraseSheetImport'

export { applyBackupFile, validateBackupFile } from './backupImport'
export { applyPhraseSheetRows } from './phraseSheetImport'
export type { ImportContext, ImportCounts, LibraryTarget } from './importTarget'

export interface ImportRequest extends ImportContext {
  // The page's busy flag: set while an import runs.
  page: { isImporting: boolean }
  /** What a guest cannot do, said with the Login button. */
  showSignInPrompt: (message: string) => void
}

export const DIALOG_FILTERS_IMPORT = [
  { name: 'Excel Files', extensions: ['xls', 'xlsx'] },
  { name: 'JSON Files', extensions: ['json'] },
]

// A backup that failed its check (or a file that is no backup at all); its
// reason is what the user is told.
export class BackupValidationError extends Error {
  constructor(readonly reason: string) {
    super(`The backup failed its check: ${reason}`)
  }
}

async function readBackup(path: string) {
  const text = await fs.readTextFile(path, { maxBytes: MAX_IMPORT_BYTES })
  try {
    return await parseBackupText(text)
  } catch (error) {
    console.warn('The chosen file is no JSON:', error)
    throw new BackupValidationError(t('settings.validation.notABackup'))
  }
}

// A failure is passed on to the import button, which logs it and says why.
export async function importBackupFile(path: string, context: ImportContext): Promise<void> {
  try {
    const { data, phraseCount } = await readBackup(path)
    if (phraseCount > MAX_IMPORT_PHRASES) throw tooManyPhrases(phraseCount)
    const validation = validateBackupFile(data)
    if (!validation.valid) throw new BackupValidationError(validation.message)
    const counts = await context.library.batchPhraseShortcuts(() => applyBackupFile(data, context))
    // The lists are not read again: the add actions and the reads of the
    // service have kept them, and a full read would cost what the library
    // holds, not what the import added.
    showImportResult(counts, context.showToast, 'backup')
  } catch (error) {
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
    if (!(error instanceof ImportRefusal)) context.showToast(t('toast.excelParseFailed'), 'error')
    throw error
  }
  await context.library.batchPhraseShortcuts(() => applyPhraseSheetRows(rows, context))
}

async function importChosenFile(path: string, context: ImportContext): Promise<void> {
  const lower = path.toLowerCase()
  const read = lower.endsWith('.json')
    ? importBackupFile
    : lower.endsWith('.xls') || lower.endsWith('.xlsx')
      ? importPhraseSheet
      : null
  if (!read) {
    console.warn('Import refused: the file is neither .json, .xls nor .xlsx')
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
    request.showSignInPrompt(t('toast.importNeedsSignIn'))
    return
  }
  let path: string | null
  try {
    path = await dialog.open({ multiple: false, filters: DIALOG_FILTERS_IMPORT })
  } catch (error) {
    console.error('Failed to open the file dialog:', error)
    request.showToast(t('toast.openDialogFailed'), 'error')
    return
  }
  if (!path || request.page.isImporting) return
  request.page.isImporting = true
  try {
    await importChosenFile(path, request)
  } catch (error) {
    console.error('Import failed:', error)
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
