// The translation card: the result language and send-after-translate.
import { t } from '../i18n'
import { useAppStore } from '../stores/app'
import type { ShowToast } from './toastKinds'

export function chooseTargetLanguage(code: string, showToast: ShowToast): void {
  const appStore = useAppStore()
  appStore.translateSettings.targetLanguage = code
  appStore.updateTranslateSettings({ ...appStore.translateSettings })
  showToast(t('settings.translation.settingsSaved'), 'success')
}

export function toggleSendAfterTranslate(showToast: ShowToast): void {
  const appStore = useAppStore()
  const sendAfterTranslate = !appStore.translateSettings.sendAfterTranslate
  appStore.updateTranslateSettings({ sendAfterTranslate })
  const key = sendAfterTranslate ? 'sendAfterTranslateEnabled' : 'sendAfterTranslateDisabled'
  showToast(t(`settings.translation.${key}`), 'success')
}
