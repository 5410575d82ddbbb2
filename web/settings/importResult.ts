// The result toast of an import. Red only when phrases failed and none was
// added; an import that added nothing because everything was there already
// stays green.
import { t } from '../i18n'
import type { ImportCounts } from './importTarget'
import type { ShowToast } from './toastKinds'

export function showImportResult({ successCount, failCount }: ImportCounts, showToast: ShowToast): void {
  const failMessage = failCount > 0 ? t('toast.importFailMessage', { failCount }) : ''
  const failed = failCount > 0 && successCount === 0
  showToast(t('toast.importComplete', { successCount, failMessage }), failed ? 'error' : 'success')
}
