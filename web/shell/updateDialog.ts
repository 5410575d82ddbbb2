// The state of the root's update dialog and the window hooks that drive it.
import { nextTick, reactive } from 'vue'
import type { UpdateStatus, WindowHooks } from '../host/windowHooks'
import { partLoaders } from './lazyParts'

export interface UpdateDialogState {
  visible: boolean
  version: string
  releaseNotes: string
  downloaded: number
  total: number
  status: UpdateStatus | string
}

// Longest wait for a frame: a hidden window draws none.
export const PAINT_WAIT_LIMIT_MS = 500

// After Vue's update, the second animation frame comes once the first has
// been drawn.
async function afterNextPaint(): Promise<void> {
  await nextTick()
  await new Promise<void>((resolve) => {
    const limit = setTimeout(resolve, PAINT_WAIT_LIMIT_MS)
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(limit)
        resolve()
      }),
    )
  })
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
    // The dialog is loaded on first use: the download waits until it is drawn.
    async showUpdateProgress(version, releaseNotes) {
      Object.assign(dialog, { visible: true, version, releaseNotes, downloaded: 0, total: 0, status: 'downloading' })
      await partLoaders.updateProgress()
      await afterNextPaint()
    },
    updateDownloadProgress(downloaded, total) {
      dialog.downloaded = downloaded
      dialog.total = total
    },
    setUpdateStatus(status) {
      dialog.status = status
      return afterNextPaint()
    },
    hideUpdateProgress() {
      dialog.visible = false
    },
  }

  return { dialog, hooks }
}
