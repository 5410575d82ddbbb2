// Downloading and installing an update that the host's updater offered,
// reported through the shell's update hooks. The store's start-up check and
// the settings page's manual check both run it.
import { process as hostProcess, updater } from '../host'
import type { DownloadEvent, Update } from '../host/updater'
import { callWindowHook } from '../host/windowHooks'

// Time the "completed" status stays on screen before the restart.
export const RESTART_DELAY_MS = 1000

export const checkForUpdate = (): Promise<Update | null> => updater.check()

// What a caller hears of a check, beyond the dialog: no newer release, one
// found (before its download starts), or the failure.
export interface UpdateCheckReport {
  latest?: () => void
  found?: (update: Update) => void
  failed?: (error: unknown) => void
}

// Shows the dialog, downloads with progress and installs. On this program's
// platforms the install ends the process, so the install starts only once
// "installing" is on screen; should it return, the dialog shows "completed"
// and the program restarts a second later. A failure closes the dialog and is
// passed on.
export async function installUpdate(update: Update): Promise<void> {
  await callWindowHook('showUpdateProgress', update.version, update.body ?? '')
  try {
    let downloaded = 0
    let total = 0
    let installingShown: Promise<unknown> | null = null
    await update.download((event: DownloadEvent) => {
      if (event.event === 'Started') {
        total = event.data.contentLength ?? 0
        void callWindowHook('updateDownloadProgress', 0, total)
      } else if (event.event === 'Progress') {
        downloaded += event.data.chunkLength
        void callWindowHook('updateDownloadProgress', downloaded, total)
      } else if (event.event === 'Finished') {
        installingShown = callWindowHook('setUpdateStatus', 'installing')
      }
    })
    await (installingShown ?? callWindowHook('setUpdateStatus', 'installing'))
    await update.install()
    await callWindowHook('setUpdateStatus', 'completed')
    setTimeout(() => {
      // The built-in capability does not grant the restart: a refusal is logged.
      void callWindowHook('hideUpdateProgress')
        .then(() => hostProcess.relaunch())
        .catch((error) => console.error('Failed to restart after the update:', error))
    }, RESTART_DELAY_MS)
  } catch (error) {
    await callWindowHook('hideUpdateProgress')
    throw error
  }
}
