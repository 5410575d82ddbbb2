// Asking the service for a verification code by e-mail: the request with its
// "sending" state, the 60-second countdown before the next one, and the
// service's failure as a text. Each dialog shows the outcome its own way.
import { ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { ownFailureText } from '../api/serviceFailure'
import { keepingFocus } from '../composables/dialogFocus'
import { AuthApi } from './authApi'
import { useCountdown } from './useCountdown'

export interface SendCodeOptions {
  purpose: 'register' | 'reset_password'
  /** The console line a failure is logged under. */
  logText: string
  sent: (message: string) => void
  failed: (message: string) => void
}

export function useSendCode(options: SendCodeOptions) {
  const { t } = useI18n()
  const sending = ref(false)
  const countdown = useCountdown()

  // The button is disabled while sending: a failure gives the focus back to it.
  const send = (email: string): Promise<void> =>
    keepingFocus(async () => {
      sending.value = true
      try {
        await AuthApi.sendVerificationCode(email, options.purpose)
        options.sent(t('emailAuth.codeSent'))
        countdown.start()
      } catch (error) {
        console.error(options.logText, error)
        options.failed(ownFailureText(error, t, 'emailAuth.sendCodeError'))
      } finally {
        sending.value = false
      }
    })

  return { sending, countdown, send }
}
