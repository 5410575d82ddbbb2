// The AI state of the phrase editor: the menu, the running request, the red
// message, and the comparison and highlighted views that follow an answer.
import { onBeforeUnmount, ref, type Ref } from 'vue'
import { AI_EDIT_ACTIONS } from '../api/aiApi'
import { ownFailureText } from '../api/serviceFailure'
import { actionInput, editedText, insertedText, usableOutput, type TextSelection } from '../library/aiEditing'

export const AI_ACTIONS = ['correct', 'polish', 'shorten', 'expand', 'rewrite'] as const
export type AiAction = (typeof AI_ACTIONS)[number]
export const AI_MESSAGE_MS = 3000

export interface AiEditOptions {
  text: Ref<string>
  isLoggedIn: () => boolean
  t: (key: string, values?: Record<string, unknown>) => string
}

export function useAiEdit({ text, isLoggedIn, t }: AiEditOptions) {
  const menuOpen = ref(false)
  const running = ref(false)
  const message = ref('')
  const diffShown = ref(false)
  const priorText = ref('')
  const edited = ref('')
  const highlightStart = ref<number | null>(null)
  let selection: TextSelection | null = null
  let messageTimer: ReturnType<typeof setTimeout> | null = null

  function showMessage(text: string, clearAfter: boolean) {
    if (messageTimer) clearTimeout(messageTimer)
    messageTimer = null
    message.value = text
    if (clearAfter) messageTimer = setTimeout(() => (message.value = ''), AI_MESSAGE_MS)
  }

  /** Pressed on the AI button, before the text box loses its selection. */
  function pressButton(box: HTMLTextAreaElement | null) {
    selection = box
      ? {
          start: box.selectionStart,
          end: box.selectionEnd,
          text: box.value.slice(box.selectionStart, box.selectionEnd),
        }
      : null
    menuOpen.value = !menuOpen.value
  }

  async function run(action: AiAction) {
    if (running.value) return
    if (!isLoggedIn()) {
      menuOpen.value = false
      showMessage(t('errors.auth.loginRequired'), true)
      return
    }
    const chosen = diffShown.value || highlightStart.value !== null ? null : selection
    const input = actionInput(text.value, chosen)
    if (input.trim() === '') {
      showMessage(t('aiEdit.errors.emptyText'), false)
      return
    }
    running.value = true
    showMessage('', false)
    menuOpen.value = false
    const before = text.value
    console.info(t('aiEdit.status.starting', { action }))
    try {
      const result = await AI_EDIT_ACTIONS[action](input)
      const output = usableOutput(result)
      if (output === null) throw new Error(t('aiEdit.errors.invalidResponse'))
      const after = editedText(before, output, chosen)
      const data = result.data!
      console.info(
        t('aiEdit.status.completed', { action }),
        data.service_type,
        data.provider,
        data.model,
        data.processing_time_ms,
        data.input_tokens,
        data.output_tokens,
      )
      priorText.value = before
      edited.value = after
      text.value = after
      diffShown.value = true
    } catch (error) {
      // The log is English in every interface language: the English text of aiEdit.errors.failed.
      console.error('AI edit failed', error)
      priorText.value = ''
      showMessage(ownFailureText(error, t, 'aiEdit.errors.unavailable'), true)
    } finally {
      running.value = false
      selection = null
    }
  }

  function leaveComparison() {
    diffShown.value = false
    priorText.value = ''
    edited.value = ''
  }

  function undo() {
    text.value = priorText.value
    highlightStart.value = null
    leaveComparison()
    console.info(t('aiEdit.status.rejected'))
  }

  function insert() {
    const result = insertedText(priorText.value, edited.value)
    text.value = result.text
    highlightStart.value = result.highlightStart
    leaveComparison()
    console.info(t('aiEdit.status.inserted'))
  }

  function keep() {
    highlightStart.value = null
    leaveComparison()
    console.info(t('aiEdit.status.accepted'))
  }

  onBeforeUnmount(() => {
    if (messageTimer) clearTimeout(messageTimer)
  })

  return {
    menuOpen,
    running,
    message,
    diffShown,
    priorText,
    edited,
    highlightStart,
    pressButton,
    run,
    undo,
    insert,
    keep,
  }
}
