// Copying, sending, pasting and translating from the phrase list, with the
// click timers that tell a single click from a double click.
import { ref } from 'vue'
import { useI18n } from 'vue-i18n'
import type { Phrase } from '../api/types'
import { useSessionStore } from '../stores/session'
import { useAppStore } from '../stores/app'
import { useChatWindowStore } from '../stores/chatWindow'
import { isChatWindowClosed, isPartlySent, sendFailureText, useDeliveryStore } from '../stores/delivery'
import { messageText, type Attachment } from '../library/attachments'
import { ownFailureText } from '../api/serviceFailure'
import { useTimerSlot } from '../composables/useTimerSlot'
import { nextStackOrder } from '../shell/messageStack'

export const PHRASE_CLICK_DELAY_MS = 300
export const FILE_CLICK_DELAY_MS = 250
export const COPIED_PILL_MS = 2000
// The row's "Sent" mark: how long it shows, and the least time between two.
// A phrase that went only in part keeps its "Partly sent" mark until the
// next send, so that it is not sent again by mistake.
export const SENT_MARK_MS = 1500
export const SENT_MARK_GAP_MS = 1000

export type SentMark = 'sent' | 'partly'

export interface DeliveryReports {
  success: (message: string) => void
  error: (message: string) => void
  /** What a guest cannot do, said with the Login button. */
  signInPrompt: (message: string) => void
}

export function useDelivery(reports: DeliveryReports) {
  const session = useSessionStore()
  const chatWindow = useChatWindowStore()
  const delivery = useDeliveryStore()
  const appStore = useAppStore()
  const { t } = useI18n()
  const phraseClick = useTimerSlot()
  const fileClick = useTimerSlot({ cancelOnUnmount: false })
  const copiedVisible = ref(false)
  const copiedOrder = ref(0)
  const sentPhraseId = ref<string | null>(null)
  const partlySentPhraseId = ref<string | null>(null)
  const sentMarkEnd = useTimerSlot()
  let lastSentMark = -Infinity

  // A delivered phrase marks its row, at most once a second; timestamps,
  // not timers, keep the gap, as a hidden page's timers run late.
  function markSent(phrase: Phrase) {
    partlySentPhraseId.value = null
    const now = performance.now()
    if (now - lastSentMark < SENT_MARK_GAP_MS) return
    lastSentMark = now
    sentPhraseId.value = phrase.id
    sentMarkEnd.start(SENT_MARK_MS, () => (sentPhraseId.value = null))
  }

  function markPartlySent(phrase: Phrase) {
    sentMarkEnd.cancel()
    sentPhraseId.value = null
    partlySentPhraseId.value = phrase.id
  }

  function copyOnClick(phrase: Phrase) {
    phraseClick.start(PHRASE_CLICK_DELAY_MS, async () => {
      try {
        await delivery.copyToClipboard(messageText(phrase.text))
        if (!copiedVisible.value) copiedOrder.value = nextStackOrder()
        copiedVisible.value = true
        setTimeout(() => (copiedVisible.value = false), COPIED_PILL_MS)
      } catch (error) {
        console.error('Failed to copy phrase:', error)
      }
    })
  }

  /** The double click's two clicks never copy; the whole text goes, attachments included. */
  function sendOnDoubleClick(phrase: Phrase) {
    phraseClick.cancel()
    void send(phrase)
  }

  /** Without a chat window: how to attach one, or that the attached one closed. */
  function reportNoWindow() {
    reports.error(t(chatWindow.attachedWindowClosed ? 'phrases.chatWindowClosed' : 'phrases.noWindowAttached'))
  }

  /** Every send answers: without a chat window, or when it fails, the user is told (the store logs the cause). */
  async function send(phrase: Phrase) {
    if (hwnd() === null) {
      reportNoWindow()
      return
    }
    try {
      await delivery.sendTextToApp(phrase.text ?? '')
    } catch (error) {
      failedSend(phrase, error)
      return
    }
    markSent(phrase)
  }

  // The user is told what went and why the rest did not; the store logs the cause.
  function failedSend(phrase: Phrase, error: unknown) {
    const failure = sendFailureText(error)
    reports.error(t(failure.key, failure.values ?? {}))
    if (isPartlySent(error)) markPartlySent(phrase)
  }

  function hwnd(): number | null {
    return chatWindow.attachedApp?.hwnd ?? null
  }

  async function deliverFile(attachment: Attachment, mode: 'paste' | 'send') {
    if (hwnd() === null) {
      reportNoWindow()
      return
    }
    const fileName = attachment.fileName
    try {
      await delivery.deliverFileToApp(attachment, mode)
      reports.success(t(mode === 'paste' ? 'phrases.filePasted' : 'phrases.fileSent', { fileName }))
    } catch (error) {
      if (isChatWindowClosed(error)) reports.error(t('phrases.chatWindowClosed'))
      else reports.error(t(mode === 'paste' ? 'phrases.failedToPasteFile' : 'phrases.failedToSendFile', { fileName }))
    }
  }

  function fileLinkClick(attachment: Attachment) {
    fileClick.start(FILE_CLICK_DELAY_MS, () => void deliverFile(attachment, 'paste'))
  }

  function fileLinkDoubleClick(attachment: Attachment) {
    fileClick.cancel()
    void deliverFile(attachment, 'send')
  }

  async function translate(phrase: Phrase) {
    if (!session.isLoggedIn) {
      reports.signInPrompt(t('phrases.translateLoginRequired'))
      return
    }
    reports.success(t('phrases.translating'))
    const message = messageText(phrase.text)
    if (!message.trim()) {
      reports.error(t('phrases.translateNoContent'))
      return
    }
    try {
      const { translateApi } = await import('../api/translateApi')
      const answer = await translateApi.translateText(message, appStore.translateSettings.targetLanguage)
      const translated = answer?.translated_text
      if (typeof translated !== 'string' || translated === '') {
        console.error('Translation failed:', 'the answer has no translated text')
        reports.error(t('errors.translate.emptyResult'))
        return
      }
      await deliverTranslation(phrase, translated)
    } catch (error) {
      console.error('Translation failed:', error)
      reports.error(ownFailureText(error, t, 'phrases.translateFailed', 'errors.translate.timeout'))
    }
  }

  // Only a send that really happened is reported as sent; with no chat
  // window the translation is not lost but copied.
  async function deliverTranslation(phrase: Phrase, translated: string) {
    if (appStore.translateSettings.sendAfterTranslate) {
      if (hwnd() === null) {
        await delivery.copyToClipboard(translated)
        reports.success(t('phrases.translateCopiedNoWindow'))
        return
      }
      try {
        await delivery.sendTextToApp(translated)
      } catch (error) {
        failedSend(phrase, error)
        return
      }
      markSent(phrase)
      reports.success(t('phrases.translateAndSent'))
    } else if (hwnd() !== null) {
      try {
        await delivery.pasteTextToApp(translated)
      } catch {
        reports.error(t('phrases.translatePasteFailed'))
        return
      }
      reports.success(t('phrases.translatePasted'))
    } else {
      await delivery.copyToClipboard(translated)
      reports.success(t('phrases.translateCopied'))
    }
  }

  return {
    copiedVisible,
    copiedOrder,
    sentMark: (id: string): SentMark | null =>
      sentPhraseId.value === id ? 'sent' : partlySentPhraseId.value === id ? 'partly' : null,
    copyOnClick,
    sendOnDoubleClick,
    send,
    fileLinkClick,
    fileLinkDoubleClick,
    translate,
    cancelPhraseClick: phraseClick.cancel,
  }
}
