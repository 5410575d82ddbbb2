// The state of the root's update dialog and the window hooks that drive it.
import { reactive } from 'vue'
import type { UpdateStatus, WindowHooks } from '../stores/windowHooks'

export interface UpdateDialogState {
  visible: boolean
  version: string
  releaseNotes: string
  downloaded: number
  total: number
  status: UpdateStatus | string
}

export function useUpdateDialog() {
  const dialog = reactive<UpdateDialogState>({
    visible: false,
    version: '',
    releaseNotes: '',
    downloaded: 0,
    total: 0,
    status: 'downloading',
  })

  const hooks: Omit<WindowHooks, 'sendPhraseText'> = {
    showUpdateProgress(version, releaseNotes) {
      Object.assign(dialog, { visible: true, version, releaseNotes, downloaded: 0, total: 0, status: 'downloading' })
    },
    updateDownloadProgress(downloaded, total) {
      dialog.downloaded = downloaded
      dialog.total = total
    },
    setUpdateStatus(status) {
      dialog.status = status
    },
    hideUpdateProgress() {
      dialog.visible = false
    },
  }

  return { dialog, hooks }
}
