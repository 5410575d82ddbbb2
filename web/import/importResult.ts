// The result toast of an import. It says what the service now holds of the
// file: an import that stopped, or left phrases unconfirmed or refused, is
// never green, and neither is one that added nothing. What it advises after
// an interruption is what that path does: a backup run again creates only
// what is missing, a sheet run again adds every row again.
import { countsGrouped, t as lookUp, type TextParams } from '../i18n'
import { PHRASE_TEXT_MAX } from '../library/phraseText'
import { localSaveCauseText } from '../stores/storageNotice'
import type { ImportCounts, NotCreated, ShowToast, ToastType } from './importTarget'

export type ImportPath = 'backup' | 'sheet'

// Every count of these texts is written with the digit grouping of the progress toasts.
const t = (key: string, params: TextParams = {}) => lookUp(key, countsGrouped(params))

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

// Records named one by one; any more are summed up in one sentence.
const NAMED_NOT_CREATED = 3

function causeText({ failure }: NotCreated): string {
  if (failure.cause === 'serviceFailed') return t('toast.importCauseFailed', { status: failure.status })
  return failure.status === undefined
    ? t('toast.importCauseRefused')
    : t('toast.importCauseRefusedStatus', { status: failure.status })
}

// Which categories and groups could not be made, and how many of the file's
// phrases each kept out of the library.
function notCreatedText(records: NotCreated[]): string {
  const named = records.slice(0, NAMED_NOT_CREATED).map((record) =>
    t(record.kind === 'group' ? 'toast.importGroupNotCreated' : 'toast.importCategoryNotCreated', {
      name: record.name,
      cause: causeText(record),
      count: record.phrases,
    }),
  )
  const rest = records.slice(NAMED_NOT_CREATED)
  if (rest.length)
    named.push(
      t('toast.importMoreNotCreated', {
        records: rest.length,
        count: rest.reduce((sum, record) => sum + record.phrases, 0),
      }),
    )
  return named.join(' ')
}

export function importResultText(counts: ImportCounts, path: ImportPath = 'backup'): { text: string; kind: ToastType } {
  const { successCount, failCount } = counts
  const unconfirmed = (counts.unconfirmedCount ?? 0) + (counts.serviceFailed?.count ?? 0)
  const present = counts.presentCount ?? 0
  const notCreated = counts.notCreated ?? []
  const lost = notCreated.reduce((sum, record) => sum + record.phrases, 0)
  const total = successCount + failCount + unconfirmed + lost
  let text: string
  let kind: ToastType
  if (counts.stoppedBy) {
    const reason = t('storage.saveFailed', { cause: localSaveCauseText(counts.stoppedBy, t) })
    text = t('toast.importStopped', { reason, imported: successCount, total })
    kind = 'error'
  } else if (unconfirmed > 0) {
    text = unconfirmedText(counts, path, successCount, total)
    kind = 'error'
  } else if (failCount + lost > 0) {
    text = t('toast.importComplete', {
      successCount,
      failMessage: t('toast.importFailMessage', { failCount: failCount + lost }),
    })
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
  // What kept phrases out goes first, before the counts.
  if (lost > 0) {
    text = `${notCreatedText(notCreated)} ${text}`
    kind = 'error'
  }
  if (counts.tooLong?.length) {
    text += ` ${t('toast.importTooLong', { limit: PHRASE_TEXT_MAX, names: counts.tooLong.join(', ') })}`
    if (kind === 'success') kind = 'error'
  }
  return { text, kind }
}

export function showImportResult(counts: ImportCounts, showToast: ShowToast, path: ImportPath = 'backup'): void {
  const { text, kind } = importResultText(counts, path)
  showToast(text, kind)
}
