// The result toast of an import. It says what the service now holds of the
// file: an import that stopped, or left phrases unconfirmed or refused, is
// never green, and neither is one that added nothing. What it advises after
// an interruption is what that path does: a backup run again creates only
// what is missing, a sheet run again adds every row again.
import { t } from '../i18n'
import { PHRASE_TEXT_MAX } from '../library/phraseText'
import { localSaveCauseText } from '../stores/storageNotice'
import type { ImportCounts, ShowToast, ToastType } from './importTarget'

export type ImportPath = 'backup' | 'sheet'

const UNCONFIRMED_KEYS = {
  backup: { dropped: 'toast.importUnconfirmed', serviceFailed: 'toast.importServiceFailed' },
  sheet: { dropped: 'toast.sheetImportUnconfirmed', serviceFailed: 'toast.sheetImportServiceFailed' },
} as const

// The sentence for phrases whose creation the service could not confirm:
// the connection dropped, or the service failed inside (its status named).
function unconfirmedText(counts: ImportCounts, path: ImportPath, imported: number, total: number): string {
  const dropped = counts.unconfirmedCount ?? 0
  const failed = counts.serviceFailed
  const status = failed?.statuses.join(', ')
  const keys = UNCONFIRMED_KEYS[path]
  const head =
    dropped > 0
      ? t(keys.dropped, { imported, total, unconfirmed: dropped })
      : t(keys.serviceFailed, { imported, total, failed: failed?.count ?? 0, status })
  return dropped > 0 && failed
    ? `${head} ${t('toast.importAlsoServiceFailed', { failed: failed.count, status })}`
    : head
}

export function importResultText(counts: ImportCounts, path: ImportPath = 'backup'): { text: string; kind: ToastType } {
  const { successCount, failCount } = counts
  const unconfirmed = (counts.unconfirmedCount ?? 0) + (counts.serviceFailed?.count ?? 0)
  const present = counts.presentCount ?? 0
  const total = successCount + failCount + unconfirmed
  let text: string
  let kind: ToastType
  if (counts.stoppedBy) {
    const reason = t('storage.saveFailed', { cause: localSaveCauseText(counts.stoppedBy, t) })
    text = t('toast.importStopped', { reason, imported: successCount, total })
    kind = 'error'
  } else if (unconfirmed > 0) {
    text = unconfirmedText(counts, path, successCount, total)
    kind = 'error'
  } else if (failCount > 0) {
    text = t('toast.importComplete', { successCount, failMessage: t('toast.importFailMessage', { failCount }) })
    kind = 'error'
  } else if (successCount === 0) {
    text = present > 0 ? t('toast.importAllPresent', { count: present }) : t('toast.importNothingNew')
    kind = 'info'
  } else if (present > 0) {
    text = t('toast.importNewAndPresent', { imported: successCount, present })
    kind = 'success'
  } else {
    text = t('toast.importComplete', { successCount, failMessage: '' })
    kind = 'success'
  }
  if (counts.tooLong?.length) {
    text += ` ${t('toast.importTooLong', { limit: PHRASE_TEXT_MAX.toLocaleString(), names: counts.tooLong.join(', ') })}`
    if (kind === 'success') kind = 'error'
  }
  return { text, kind }
}

export function showImportResult(counts: ImportCounts, showToast: ShowToast, path: ImportPath = 'backup'): void {
  const { text, kind } = importResultText(counts, path)
  showToast(text, kind)
}
