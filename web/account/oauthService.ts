// Google sign-in through the system browser. The flow opens Google's
// authorisation page, then waits for the loopback server's event: the first
// "auth-success" or "auth-error" of provider "google" ends the wait, anything
// else is ignored, and 300,000 ms without one fail it. A later sign-in takes
// the handlers over; the earlier one then ends only by its own timer.
import { ErrorMessages } from '../api/errorMessages'
import { withoutDirectionControls } from '../api/plainText'
import { storeSignInTokens } from '../api/tokens'
import type { User } from '../api/types'
import { open } from '../host/shell'
import { AuthApi } from './authApi'
import { authEvents, type AuthErrorPayload, type AuthSuccessPayload } from './authEvents'
import { OAUTH_PROVIDERS } from './oauthProviders'

export const OAUTH_TIMEOUT = 300_000

// What a sign-in resolves with when the tokens arrived but the user could not
// be fetched. It is no user: the caller treats it as a failed sign-in.
export interface OAuthFallbackRecord {
  access_token: string
  refresh_token: string
  provider: string
  user: null
  error: string
  // Why the user could not be fetched, for the dialog's choice of text.
  cause?: unknown
}

export type OAuthOutcome = User | OAuthFallbackRecord

// A browser sign-in that ended without tokens: no answer in time
// ("timedOut"), or the service's error page ("refused", with its message).
// The error's message is the error language's text, for the log.
export class GoogleSignInError extends Error {
  constructor(
    message: string,
    readonly kind: 'timedOut' | 'refused',
    readonly serviceMessage = '',
  ) {
    super(message)
    this.name = 'GoogleSignInError'
  }
}

export function isFallbackRecord(outcome: OAuthOutcome): outcome is OAuthFallbackRecord {
  return typeof (outcome as OAuthFallbackRecord).error === 'string'
}

// "google_" and 128 random bits in hexadecimal, new at every sign-in.
export function newState(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16))
  return 'google_' + Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')
}

export function googleAuthorizationUrl(state: string): string {
  const google = OAUTH_PROVIDERS.google
  const query = [
    `client_id=${google.clientId}`,
    `redirect_uri=${encodeURIComponent(google.redirectUri)}`,
    'response_type=code',
    `scope=${encodeURIComponent(google.scope)}`,
    `state=${state}`,
  ].join('&')
  return `${google.authorizationEndpoint}?${query}`
}

async function completeSignIn(payload: AuthSuccessPayload): Promise<OAuthOutcome> {
  await storeSignInTokens(payload)
  try {
    return await AuthApi.getCurrentUser()
  } catch (error) {
    // A fixed log text, kept as written.
    console.error('获取用户信息失败:', error)
    return {
      access_token: payload.access_token,
      refresh_token: payload.refresh_token,
      provider: payload.provider,
      user: null,
      error: ErrorMessages.authGetUserInfoFailed(),
      cause: error,
    }
  }
}

function waitForGoogle(): Promise<OAuthOutcome> {
  const events = authEvents()
  return new Promise<OAuthOutcome>((resolve, reject) => {
    // Ends the wait once: the timer stops and the handlers come off the
    // listener, unless a later sign-in has replaced them.
    const end = () => {
      clearTimeout(timer)
      if (events.authSuccessCallback === onSuccess) events.onAuthSuccess(null)
      if (events.authErrorCallback === onError) events.onAuthError(null)
    }
    const onSuccess = (payload: AuthSuccessPayload) => {
      if (payload?.provider !== 'google') return
      end()
      completeSignIn(payload).then(resolve, reject)
    }
    const onError = (payload: AuthErrorPayload) => {
      if (payload?.provider !== 'google') return
      end()
      // The service's message as plain text; none (too long for the
      // sign-in server to read) leaves the dialog's own text.
      const message = withoutDirectionControls(String(payload.message ?? '')).trim()
      reject(new GoogleSignInError(ErrorMessages.oauthGoogleFailed(), 'refused', message))
    }
    const timer = setTimeout(() => {
      end()
      reject(new GoogleSignInError(ErrorMessages.oauthTimeout(), 'timedOut'))
    }, OAUTH_TIMEOUT)
    events.onAuthSuccess(onSuccess)
    events.onAuthError(onError)
  })
}

export const OAuthService = {
  async loginWithGoogle(): Promise<OAuthOutcome> {
    try {
      await authEvents().startListening()
      await open(googleAuthorizationUrl(newState()))
    } catch (error) {
      console.error('Google OAuth error:', error)
      throw error
    }
    return waitForGoogle()
  },
}
