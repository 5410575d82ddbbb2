// The about card: its links and the manual update check.
import { EXTERNAL_LINKS } from '../api/config'
import { ownFailureText } from '../api/serviceFailure'
import { shell } from '../host'
import { t } from '../i18n'
import { useAppStore } from '../stores/app'
import type { ShowToast } from './toastKinds'

// The log line keeps its fixed text; the toast is in the interface language.
async function openLink(url: string, logText: string, failureKey: string, showToast: ShowToast): Promise<void> {
  try {
    await shell.open(url)
  } catch (error) {
    console.error(`${logText}:`, error)
    showToast(t(failureKey), 'error')
  }
}

export const openWebsite = (showToast: ShowToast) =>
  openLink(EXTERNAL_LINKS.website, '打开官网失败', 'settings.openWebsiteFailed', showToast)

export const openCustomerService = (showToast: ShowToast) =>
  openLink(EXTERNAL_LINKS.customerService, '打开反馈链接失败', 'settings.openFeedbackFailed', showToast)

// The about card's button: the store's one update check, with this page's
// messages. While the start-up check runs, the button is disabled.
export function checkUpdateNow(showToast: ShowToast): Promise<void> {
  return useAppStore().checkForUpdates({
    latest: () => showToast(t('settings.updateNotAvailable'), 'info'),
    found: (update) => {
      showToast(t('settings.updateAvailable'), 'success')
      console.info(`Update ${update.version} of ${update.date}: ${update.body}`)
    },
    failed: (error) => showToast(ownFailureText(error, t, 'settings.updateCheckFailed'), 'error'),
  })
}
