// The main window follows the chat window the user works in: a poll every
// 2,000 ms asks the host which recognised chat window is in front and
// remembers it; while auto-attach is on, the main window docks to that
// window's right edge and a 50 ms tracker keeps it there while the chat
// window is the foreground window. Texts, files, images and GIFs are
// delivered to that window (or the clipboard). Part of the application store.
import { ref } from 'vue'
import { getCurrentWindow } from '../host'
import * as host from '../host/commands'
import type { WindowInfo } from '../host/commands'
import type { GifItem } from '../api/gifApi'
import { readStoredFlag, storeFlag } from './storage'

export type { WindowInfo, WindowRect } from '../host/commands'

export type GifOutcome = { kind: 'sent'; appName: string } | { kind: 'copied' } | { kind: 'failed' }

export const POLL_INTERVAL_MS = 2000
export const TRACK_INTERVAL_MS = 50

export const AUTO_ATTACH_KEY = 'autoAttachEnabled'
export const ATTACH_TO_BROWSER_KEY = 'attachToBrowser'
export const ALWAYS_ON_TOP_KEY = 'alwaysOnTop'

// The host refuses with a text (no chat window in front, a closed window);
// only an Error comes from the bridge itself.
const isBridgeFailure = (error: unknown) => error instanceof Error

export function useAttachment() {
  const attachedApp = ref<WindowInfo | null>(null)
  const autoAttachEnabled = ref(true)
  const attachToBrowser = ref(false)
  const alwaysOnTop = ref(false)

  let pollTimer: ReturnType<typeof setInterval> | null = null
  let trackTimer: ReturnType<typeof setInterval> | null = null

  function stopTracking(): void {
    if (trackTimer !== null) clearInterval(trackTimer)
    trackTimer = null
  }

  async function trackTick(): Promise<void> {
    const target = attachedApp.value
    if (!target) {
      stopTracking()
      return
    }
    const hwnd = target.hwnd
    try {
      // The main window stays put while the user works elsewhere.
      if (!(await host.isWindowActive({ hwnd }))) return
      const rect = await host.getWindowRect({ hwnd })
      await host.setCurrentWindowPosition({
        x: rect.right,
        y: rect.top,
        width: 0,
        height: rect.bottom - rect.top,
      })
    } catch (error) {
      console.error('Position tracking error:', error)
      stopTracking()
    }
  }

  function startTracking(): void {
    stopTracking()
    if (!attachedApp.value) return
    trackTimer = setInterval(() => void trackTick(), TRACK_INTERVAL_MS)
  }

  async function pollTick(): Promise<void> {
    let found: WindowInfo | null
    try {
      found = await host.getActiveImWindow()
    } catch (error) {
      if (isBridgeFailure(error)) console.error('Auto attach error:', error)
      return
    }
    if (!found || !found.hwnd) return
    if (attachedApp.value?.hwnd !== found.hwnd) {
      attachedApp.value = found
      if (!autoAttachEnabled.value) return
      try {
        await host.attachToWindow({ hwnd: found.hwnd })
        startTracking()
      } catch (error) {
        console.error('Failed to attach to app:', error)
      }
      return
    }
    if (autoAttachEnabled.value && trackTimer === null) startTracking()
    else if (!autoAttachEnabled.value && trackTimer !== null) stopTracking()
  }

  function startAutoAttach(): void {
    if (pollTimer !== null) clearInterval(pollTimer)
    pollTimer = setInterval(() => void pollTick(), POLL_INTERVAL_MS)
  }

  // Ends the poll and the tracking, so that nothing runs on after the page.
  function stopAutoAttach(): void {
    if (pollTimer !== null) clearInterval(pollTimer)
    pollTimer = null
    stopTracking()
  }

  function toggleAutoAttach(): void {
    autoAttachEnabled.value = !autoAttachEnabled.value
    storeFlag(AUTO_ATTACH_KEY, autoAttachEnabled.value)
    if (pollTimer === null) startAutoAttach()
    if (!autoAttachEnabled.value) stopTracking()
    else if (attachedApp.value && trackTimer === null) startTracking()
  }

  async function toggleAttachToBrowser(): Promise<boolean> {
    const next = !attachToBrowser.value
    try {
      await host.setAttachToBrowser({ include_browsers: next })
    } catch (error) {
      console.error('Failed to toggle attach to browser:', error)
      throw error
    }
    attachToBrowser.value = next
    attachedApp.value = null
    storeFlag(ATTACH_TO_BROWSER_KEY, next)
    return next
  }

  async function toggleAlwaysOnTop(): Promise<void> {
    alwaysOnTop.value = !alwaysOnTop.value
    try {
      await getCurrentWindow().setAlwaysOnTop(alwaysOnTop.value)
      storeFlag(ALWAYS_ON_TOP_KEY, alwaysOnTop.value)
    } catch (error) {
      console.error('Failed to toggle always on top:', error)
      alwaysOnTop.value = !alwaysOnTop.value
      throw error
    }
  }

  async function sendTextToApp(text: string): Promise<void> {
    const target = attachedApp.value
    if (!target) return
    try {
      await host.sendTextToWindow({ hwnd: target.hwnd, text })
    } catch (error) {
      console.error('Failed to send text:', error)
      throw error
    }
  }

  async function pasteTextToApp(text: string): Promise<void> {
    const target = attachedApp.value
    if (!target) return
    try {
      await host.pasteTextToWindow({ hwnd: target.hwnd, text })
    } catch (error) {
      console.error('Failed to paste text:', error)
      throw error
    }
  }

  async function copyToClipboard(text: string): Promise<void> {
    try {
      await host.copyToClipboard({ text })
    } catch (error) {
      console.error('Failed to copy to clipboard:', error)
      throw error
    }
  }

  // A phrase's file goes to the attached window as an image (pictures) or as
  // a file; a failure is logged and passed on. Without a window nothing goes.
  async function deliverFileToApp(file: { path: string; isImage: boolean }, mode: 'paste' | 'send'): Promise<void> {
    const target = attachedApp.value
    if (!target) return
    const hwnd = target.hwnd
    try {
      if (file.isImage) {
        const args = { hwnd, file_path: file.path, base64_image: null }
        await (mode === 'paste' ? host.pasteImageToWindow(args) : host.sendImageToWindow(args))
      } else {
        const args = { hwnd, file_path: file.path }
        await (mode === 'paste' ? host.pasteFileToWindow(args) : host.sendFileToWindow(args))
      }
    } catch (error) {
      console.error(mode === 'paste' ? 'Failed to paste file to window:' : 'Failed to send file to window:', error)
      throw error
    }
  }

  // The host downloads the GIF (once, into its cache) and pastes it into the
  // attached chat window, or copies it when none is attached.
  async function sendGif(gif: GifItem): Promise<GifOutcome> {
    const target = attachedApp.value?.hwnd ? attachedApp.value : null
    try {
      await host.downloadAndCopyGif({
        gif_url: gif.images.original.url,
        gif_title: gif.title || 'gif',
        target_hwnd: target ? target.hwnd : null,
      })
      return target ? { kind: 'sent', appName: target.title } : { kind: 'copied' }
    } catch (error) {
      console.error('Failed to download and copy GIF:', error)
      return { kind: 'failed' }
    }
  }

  // An image attachment as a data URL, for its preview.
  function imageDataUrl(path: string): Promise<string> {
    return host.getImageBase64({ file_path: path })
  }

  // Start-up steps, run by the store's init in its order.
  function initAutoAttachSwitch(): void {
    const stored = readStoredFlag(AUTO_ATTACH_KEY)
    if (stored !== null) autoAttachEnabled.value = stored
  }

  async function initAttachToBrowser(): Promise<void> {
    try {
      const stored = readStoredFlag(ATTACH_TO_BROWSER_KEY)
      if (stored !== null) {
        attachToBrowser.value = stored
        await host.setAttachToBrowser({ include_browsers: stored })
      } else {
        attachToBrowser.value = (await host.getAttachToBrowser()) === true
        storeFlag(ATTACH_TO_BROWSER_KEY, attachToBrowser.value)
      }
    } catch (error) {
      console.error('Failed to initialize attach to browser status:', error)
    }
  }

  async function initAlwaysOnTop(): Promise<void> {
    try {
      const stored = readStoredFlag(ALWAYS_ON_TOP_KEY)
      if (stored !== null) {
        alwaysOnTop.value = stored
        await getCurrentWindow().setAlwaysOnTop(stored)
      } else {
        alwaysOnTop.value = (await getCurrentWindow().isAlwaysOnTop()) === true
        storeFlag(ALWAYS_ON_TOP_KEY, alwaysOnTop.value)
      }
    } catch (error) {
      console.error('Failed to initialize always on top status:', error)
    }
  }

  // `members` are the store's; the start-up steps run inside its init.
  const members = {
    attachedApp,
    autoAttachEnabled,
    attachToBrowser,
    alwaysOnTop,
    startAutoAttach,
    toggleAutoAttach,
    toggleAttachToBrowser,
    toggleAlwaysOnTop,
    sendTextToApp,
    pasteTextToApp,
    copyToClipboard,
    deliverFileToApp,
    sendGif,
    imageDataUrl,
  }
  return { members, stopAutoAttach, startup: { initAutoAttachSwitch, initAttachToBrowser, initAlwaysOnTop } }
}
