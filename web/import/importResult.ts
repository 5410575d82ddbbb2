// The result toast of an import. It says what the service now holds of the
// file: an import that stopped, or left phrases unconfirmed or refused, is
// never green, and neither is one that added nothing.
import { t } from '../i18n'
import { PHRASE_TEXT_MAX } from '../library/phraseText'
import { localSaveCauseText } from '../stores/storageNotice'
import type { ImportCounts } from './importTarget'
import type { ShowToast, ToastType } from '../settings/toastKinds'

export function importResultText(counts: ImportCounts): { text: string; kind: ToastType } {
  const { successCount, failCount } = counts
  const unconfirmed = counts.unconfirmedCount ?? 0
  const present = counts.presentCount ?? 0
  const total = successCount + failCount + unconfirmed
  let text: string
  let kind: ToastType
  if (counts.stoppedBy) {
    const reason = t('storage.saveFailed', { cause: localSaveCauseText(counts.stoppedBy, t) })
    text = t('toast.importStopped', { reason, imported: successCount, total })
    kind = 'error'
  } else if (unconfirmed > 0) {
    text = t('toast.importUnconfirmed', { imported: successCount, total, unconfirmed })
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

export function showImportResult(counts: ImportCounts, showToast: ShowToast): void {
  const { text, kind } = importResultText(counts)
  showToast(text, kind)
}
