// Deliveries into the attached chat window, and copies onto the clipboard:
// texts, a phrase's files and images, GIFs. A delivery goes to the window
// the chat-window store has attached, and holds its attachment step back
// while it runs.
import { defineStore } from 'pinia'
import * as host from '../host/commands'
import { HostRefusal, isRefusal } from '../host/refusal'
import type { GifItem } from '../api/gifApi'
import { useChatWindowStore, type WindowInfo } from './chatWindow'

export type GifOutcome = { kind: 'sent'; appName: string } | { kind: 'copied' } | { kind: 'failed' }

// A delivery into a window that closed, or whose handle now names another
// program's window: the host refuses it as window_gone, and so does the page
// when the attached window closed before the delivery began.
export const isChatWindowClosed = (error: unknown) => isRefusal(error, 'window_gone')

// What the user is told of a failed send of a phrase, as a message key and
// its values: how many items went when some did, else the cause the host
// named (the chat window closed, or it did not take the text).
export interface SendFailureText {
  key: string
  values?: { sent: number; total: number }
}
export function sendFailureText(error: unknown): SendFailureText {
  const items = error instanceof HostRefusal ? error.items : null
  if (items)
    return { key: isChatWindowClosed(error) ? 'phrases.partlySentClosed' : 'phrases.partlySent', values: items }
  if (isChatWindowClosed(error)) return { key: 'phrases.chatWindowClosed' }
  if (isRefusal(error, 'not_taken')) return { key: 'phrases.textNotTaken' }
  return { key: 'phrases.phraseSendFailed' }
}

// Some of a phrase's items went before its send failed.
export const isPartlySent = (error: unknown) => error instanceof HostRefusal && error.items !== null

export const useDeliveryStore = defineStore('delivery', () => {
  const chatWindow = useChatWindowStore()

  // Every delivery into the chat window runs through here: `deliver` gets
  // the attached window once a running attachment step has ended, or null.
  // A window found closed is dropped at once.
  async function delivering<T>(deliver: (target: WindowInfo | null) => Promise<T>): Promise<T> {
    try {
      return await deliver(await chatWindow.holdAttaching())
    } catch (error) {
      if (isChatWindowClosed(error)) chatWindow.dropClosedWindow()
      throw error
    } finally {
      chatWindow.releaseAttaching()
    }
  }

  // A delivery that needs a window fails when there is none by the time it
  // starts (the window closed while it waited): nothing was sent.
  function requireWindow(target: WindowInfo | null): WindowInfo {
    if (target) return target
    if (chatWindow.attachedWindowClosed) throw new HostRefusal('window_gone', 'The attached chat window was closed')
    throw new Error('No chat window attached')
  }

  // A text typed in (sent with Return) or pasted, into the attached window.
  async function deliverText(
    put: (args: { hwnd: number; text: string }) => Promise<unknown>,
    failure: string,
    text: string,
  ): Promise<void> {
    try {
      await delivering(async (target) => {
        await put({ hwnd: requireWindow(target).hwnd, text })
      })
    } catch (error) {
      console.error(failure, error)
      throw error
    }
  }

  const sendTextToApp = (text: string) => deliverText(host.sendTextToWindow, 'Failed to send text:', text)
  const pasteTextToApp = (text: string) => deliverText(host.pasteTextToWindow, 'Failed to paste text:', text)

  async function copyToClipboard(text: string): Promise<void> {
    try {
      await host.copyToClipboard({ text })
    } catch (error) {
      console.error('Failed to copy to clipboard:', error)
      throw error
    }
  }

  // A phrase's file goes to the attached window as an image (pictures) or as
  // a file; a failure is logged and passed on. Without a window nothing
  // goes, and the delivery fails.
  async function deliverFileToApp(file: { path: string; isImage: boolean }, mode: 'paste' | 'send'): Promise<void> {
    try {
      await delivering(async (target) => {
        const hwnd = requireWindow(target).hwnd
        if (file.isImage) {
          const args = { hwnd, file_path: file.path, base64_image: null }
          await (mode === 'paste' ? host.pasteImageToWindow(args) : host.sendImageToWindow(args))
          return
        }
        const args = { hwnd, file_path: file.path }
        await (mode === 'paste' ? host.pasteFileToWindow(args) : host.sendFileToWindow(args))
      })
    } catch (error) {
      console.error(mode === 'paste' ? 'Failed to paste file to window:' : 'Failed to send file to window:', error)
      throw error
    }
  }

  // The host downloads the GIF (once, into its cache) and pastes it into the
  // attached chat window, or copies it when none is attached.
  async function sendGif(gif: GifItem): Promise<GifOutcome> {
    try {
      const sentTo = await delivering(async (attached) => {
        const target = attached?.hwnd ? attached : null
        await host.downloadAndCopyGif({
          gif_url: gif.images.original.url,
          gif_title: gif.title || 'gif',
          target_hwnd: target ? target.hwnd : null,
        })
        return target
      })
      return sentTo ? { kind: 'sent', appName: sentTo.title } : { kind: 'copied' }
    } catch (error) {
      console.error('Failed to download and copy GIF:', error)
      return { kind: 'failed' }
    }
  }

  return { sendTextToApp, pasteTextToApp, copyToClipboard, deliverFileToApp, sendGif }
})
