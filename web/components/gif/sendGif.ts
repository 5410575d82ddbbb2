// Sends a picked GIF: the host downloads it (once, into its cache) and
// pastes it into the attached chat window, or copies it when none is attached.
import type { GifItem } from '../../api/gifApi'
import { invoke } from '../../host'

export interface AttachedWindow {
  title: string
  hwnd: number
}

export type GifOutcome = { kind: 'sent'; appName: string } | { kind: 'copied' } | { kind: 'failed' }

export async function sendGif(gif: GifItem, attached: AttachedWindow | null): Promise<GifOutcome> {
  const target = attached?.hwnd ? attached : null
  try {
    await invoke('download_and_copy_gif', {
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
