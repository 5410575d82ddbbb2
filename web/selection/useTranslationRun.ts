// The translation page's runs: the source text and mode, the target
// language, and the outcome of the latest run (result, error, loading).
// Only the latest run counts: an earlier request that finishes after a newer
// one has started (a language change, a reused window's new text) changes
// nothing, so the page never shows, nor copies, the answer to an old text.
import { computed, ref, watch } from 'vue'
import { useI18n } from 'vue-i18n'
import { AuthApi } from '../account/authApi'
import { generateAiReply } from '../api/aiApi'
import { KeyedError, ownFailureText } from '../api/serviceFailure'
import { translateApi } from '../api/translateApi'
import { DEFAULT_TRANSLATE_SETTINGS, readStoredTranslateSettings } from '../preferences/translateSettings'
import { TRANSLATE_MODE, type TranslationData } from './selectionData'

/** The target languages of the list, in its order. */
export const TARGET_LANGUAGES = ['zh', 'en', 'ko', 'ja', 'ru', 'vi', 'th', 'hi'] as const

// The page's own failure texts for the log.
const EMPTY_TRANSLATION = '翻译结果为空'
const AI_REPLY_FAILED = 'AI回复生成失败'

export type ResultView = 'loading' | 'sign-in' | 'error' | 'result' | 'hint'

// The Translation Result Language setting (stored, else its default) when
// the list has it, else the list's first.
export function startingTargetLanguage(): string {
  const chosen = readStoredTranslateSettings().targetLanguage ?? DEFAULT_TRANSLATE_SETTINGS.targetLanguage
  return (TARGET_LANGUAGES as readonly string[]).includes(chosen) ? chosen : TARGET_LANGUAGES[0]
}

async function translate(text: string, targetLanguage: string): Promise<string> {
  const data = await translateApi.translateText(text, targetLanguage, 'auto')
  const translated = data?.translated_text
  if (typeof translated !== 'string' || !translated)
    throw new KeyedError(EMPTY_TRANSLATION, 'errors.translate.emptyResult')
  return translated
}

async function reply(text: string): Promise<string> {
  const answer = await generateAiReply(text)
  const output = answer?.success === true ? answer.data?.output_text : undefined
  if (typeof output !== 'string' || !output) throw new Error(AI_REPLY_FAILED)
  return output
}

export function useTranslationRun() {
  const { t } = useI18n()

  // A failure as the user reads it, in the interface language: a keyed
  // failure (a refusal, an empty answer) by its key, else by its cause.
  function failureText(failure: unknown, translating: boolean): string {
    if (failure instanceof KeyedError) return t(failure.messageKey)
    return translating
      ? ownFailureText(failure, t, 'errors.translate.failed', 'errors.translate.timeout')
      : ownFailureText(failure, t, 'translationWindow.aiReplyFailed', 'errors.api.timeout')
  }

  const text = ref('')
  const mode = ref(TRANSLATE_MODE)
  const targetLanguage = ref<string>(startingTargetLanguage())
  const result = ref('')
  const loading = ref(false)
  const error = ref('')
  // For a guest: what to log in for, said with the Login button; kept as its
  // key, so that the line follows a later change of the language.
  const signInKey = ref('')
  const signInText = computed(() => (signInKey.value ? t(signInKey.value) : ''))
  let latestRun = 0

  // The translation for mode "translate", the AI reply for any other mode.
  async function run(): Promise<void> {
    if (!text.value) return
    const runId = ++latestRun
    const isLatest = () => runId === latestRun
    const source = text.value
    const translating = mode.value === TRANSLATE_MODE
    const target = targetLanguage.value

    if (!(await AuthApi.isLoggedIn())) {
      if (!isLatest()) return
      // Nothing is sent; an earlier run's progress line ends with it.
      loading.value = false
      error.value = ''
      signInKey.value = translating ? 'phrases.translateLoginRequired' : 'translationWindow.aiReplyNeedsSignIn'
      return
    }
    if (!isLatest()) return
    loading.value = true
    signInKey.value = ''
    error.value = ''
    result.value = ''
    try {
      const answer = translating ? await translate(source, target) : await reply(source)
      if (isLatest()) result.value = answer
    } catch (failure) {
      console.error(translating ? 'Translation failed:' : 'AI reply failed:', failure)
      if (!isLatest()) return
      error.value = failureText(failure, translating)
    } finally {
      if (isLatest()) loading.value = false
    }
  }

  /**
   * New text and mode from the host's hook or a mount input; runs at once.
   * An empty text sends nothing and leaves no earlier answer on show.
   */
  function receive(data: TranslationData | null): void {
    if (!data) return
    text.value = data.text
    mode.value = data.mode
    if (data.text) {
      void run()
      return
    }
    latestRun++
    loading.value = false
    signInKey.value = ''
    error.value = ''
    result.value = ''
  }

  watch(targetLanguage, (now, before) => {
    if (mode.value === TRANSLATE_MODE && text.value && now !== before) void run()
  })

  // First match wins.
  const view = computed<ResultView>(() => {
    if (loading.value) return 'loading'
    if (signInText.value) return 'sign-in'
    if (error.value) return 'error'
    if (result.value) return 'result'
    return 'hint'
  })

  return { text, mode, targetLanguage, result, loading, error, signInText, view, run, receive }
}
