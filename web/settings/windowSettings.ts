// The window card's three switches.
import { autostart } from '../host'
import { t } from '../i18n'
import { useAppStore } from '../stores/app'
import { useChatWindowStore } from '../stores/chatWindow'
import type { SettingsPageStore } from './settingsPage'
import type { ShowToast } from './toastKinds'

export async function toggleAlwaysOnTop(): Promise<void> {
  try {
    await useAppStore().toggleAlwaysOnTop()
  } catch (error) {
    console.error('Failed to toggle always on top:', error)
  }
}

// The switch changes only once the platform has answered.
export async function toggleAutostart(page: SettingsPageStore): Promise<void> {
  try {
    if (page.autostartEnabled) {
      await autostart.disable()
      page.autostartEnabled = false
    } else {
      await autostart.enable()
      page.autostartEnabled = true
    }
  } catch (error) {
    console.error('Failed to toggle autostart:', error)
  }
}

export async function toggleAttachToBrowser(showToast: ShowToast): Promise<void> {
  try {
    const enabled = await useChatWindowStore().toggleAttachToBrowser()
    showToast(t(enabled ? 'settings.attachToBrowser.enabled' : 'settings.attachToBrowser.disabled'), 'success')
  } catch (error) {
    console.error('Failed to toggle attach to browser:', error)
    showToast(t('settings.attachToBrowser.error'), 'error')
  }
}
