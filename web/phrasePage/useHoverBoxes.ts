// The phrase tooltip and the image preview: each appears after its own delay
// while the pointer rests on a phrase's text line or on an image chip.
import { ref } from 'vue'
import type { Phrase } from '../api/types'
import { isNetworkPath, type Attachment } from '../library/attachments'
import { imageDataUrl } from './imagePreview'
import { previewAnchor, tooltipPosition, type TooltipPlace } from './placement'
import { useTimerSlot } from '../composables/useTimerSlot'

export const TOOLTIP_DELAY_MS = 300
export const PREVIEW_DELAY_MS = 500

export interface TooltipState extends TooltipPlace {
  phrase: Phrase
}

export interface PreviewState {
  src: string
  x: number
  y: number
}

// The highest point a phrase's tooltip may cover: below the bars over the
// list (toolbar, selection bar) and below the phrase's own group header.
function coverableTop(line: Element): number {
  const header = line.closest('.group-section')?.querySelector('.group-header')
  const list = line.closest('.phrase-scroll')
  return Math.max(header?.getBoundingClientRect().bottom ?? 0, list?.getBoundingClientRect().top ?? 0)
}

export function useHoverBoxes() {
  const tooltip = ref<TooltipState | null>(null)
  const preview = ref<PreviewState | null>(null)
  const tooltipTimer = useTimerSlot()
  const previewTimer = useTimerSlot()
  // Counts the chips left, so that a read finishing after the pointer left shows nothing.
  let previewTurn = 0

  function enterText(phrase: Phrase, element: Element) {
    tooltipTimer.start(TOOLTIP_DELAY_MS, () => {
      tooltip.value = {
        phrase,
        ...tooltipPosition(
          element.getBoundingClientRect(),
          { width: window.innerWidth, height: window.innerHeight },
          coverableTop(element),
        ),
      }
    })
  }

  function leaveText() {
    tooltipTimer.cancel()
    tooltip.value = null
  }

  function enterChip(attachment: Attachment, element: Element) {
    // Another member's phrase may name any network share: such paths are never read on hover.
    if (!attachment.isImage || isNetworkPath(attachment.path)) return
    const turn = ++previewTurn
    previewTimer.start(PREVIEW_DELAY_MS, async () => {
      try {
        const src = await imageDataUrl(attachment.path)
        if (turn !== previewTurn) return
        preview.value = { src, ...previewAnchor(element.getBoundingClientRect()) }
      } catch (error) {
        console.error('Failed to load image preview:', error)
      }
    })
  }

  function leaveChip() {
    previewTurn++
    previewTimer.cancel()
    preview.value = null
  }

  return { tooltip, preview, enterText, leaveText, enterChip, leaveChip }
}
