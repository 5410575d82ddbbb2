// What the phrase browser hands down to its group sections and rows: their
// clicks, hovers and drops go straight to the browser's composables.
import { inject, type InjectionKey } from 'vue'
import type { Phrase } from '../api/types'
import type { Attachment } from '../library/attachments'
import type { DropIndexes } from './useDragSort'
import type { SentMark } from './useDelivery'

export interface BrowserContext {
  phraseClick(phrase: Phrase): void
  phraseDoubleClick(phrase: Phrase): void
  phraseMenu(phrase: Phrase, event: MouseEvent): void
  send(phrase: Phrase): void
  translate(phrase: Phrase): void
  toggleSelected(id: string): void
  isSelected(id: string): boolean
  /** The phrase was delivered a moment ago ("Sent"), or its last send went only in part ("Partly sent"). */
  sentMark(id: string): SentMark | null
  fileClick(attachment: Attachment): void
  fileDoubleClick(attachment: Attachment): void
  enterText(phrase: Phrase, element: Element): void
  leaveText(): void
  enterChip(attachment: Attachment, element: Element): void
  leaveChip(): void
  dragStarted(): void
  recordPhrases(groupId: string, list: Phrase[]): void
  phrasesDropped(groupId: string, shown: Phrase[], event: DropIndexes): void
}

export const browserContextKey: InjectionKey<BrowserContext> = Symbol('phrase browser')

export function useBrowserContext(): BrowserContext {
  const context = inject(browserContextKey)
  if (!context) throw new Error('Used outside the phrase browser')
  return context
}
