// Which failures mean that the service could not be reached, and what the
// user is shown for a failed service call. The host's HTTP service refuses a
// transfer that got no answer at all (name not resolved, connection refused
// or broken, no answer in time) with the code no_answer; a request helper's
// own time-out counts the same. Everything else is an answer of the service.
import { ErrorMessages } from './errorMessages'
import { isRefusal } from '../host/refusal'
import { withoutDirectionControls } from './plainText'

export const UNREACHABLE_KEY = 'errors.api.unreachable'

// A request that never reached the service. Its message is the user's text;
// `detail` keeps the host's words for the log.
export class ServiceUnreachableError extends Error {
  readonly detail: string

  constructor(detail: string) {
    super(ErrorMessages.apiUnreachable())
    this.name = 'ServiceUnreachableError'
    this.detail = detail
  }
}

// A failure whose message is a fixed text (the one logged) and that the
// user is shown in the interface language by its catalog key.
export class KeyedError extends Error {
  constructor(
    message: string,
    readonly messageKey: string,
  ) {
    super(message)
    this.name = 'KeyedError'
  }
}

// The text of a failure as the host or a page module gave it.
function failureDetail(error: unknown): string {
  if (error instanceof Error) return error.message
  return typeof error === 'string' ? error : ''
}

// A request stopped by its helper's time-out. By name: request.ts, which
// defines it, imports this module.
export function isRequestTimeout(error: unknown): boolean {
  return error instanceof Error && error.name === 'RequestTimeoutError'
}

// No answer came: none at all, or none before the time-out.
export function isServiceUnreachable(error: unknown): boolean {
  if (error instanceof ServiceUnreachableError || isRequestTimeout(error)) return true
  return isRefusal(error, 'no_answer')
}

// A transport failure as the request helpers raise it: no answer becomes a
// ServiceUnreachableError, anything else passes on unchanged. Not logged
// here: the handler's line carries the host's words (the error's detail).
export function classifyTransportFailure(error: unknown): unknown {
  if (!isRefusal(error, 'no_answer')) return error
  return new ServiceUnreachableError(failureDetail(error))
}

// The failure of a data request that the service answered with 401: the
// sign-in is gone (the stored user and tokens with it).
export const isSignInExpired = (error: unknown) =>
  error instanceof Error && error.message === ErrorMessages.authExpired()

// A service answer with a status outside 200-299; the message is the body's
// `message` or "HTTP Error: " and the status.
export class HttpStatusError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message)
    this.name = 'HttpStatusError'
  }
}

// Why a change may have reached the service although its request failed: no
// answer came (the connection dropped after the body was sent, the time-out
// struck), or the service failed inside (5xx) after it may have stored the
// change. Only a read of the service can tell. Null: the failure is sure.
export type UnknownOutcome = { cause: 'noAnswer' } | { cause: 'serviceFailed'; status: number }

export function unknownOutcomeOf(error: unknown): UnknownOutcome | null {
  if (isServiceUnreachable(error)) return { cause: 'noAnswer' }
  if (error instanceof HttpStatusError && error.status >= 500) return { cause: 'serviceFailed', status: error.status }
  return null
}

// The service's own failure texts that the catalogs have in every language.
const SERVICE_MESSAGE_KEYS: Readonly<Record<string, string>> = {
  'Invalid or expired share code': 'teamSharing.invalidCode',
}

type Translate = (key: string) => string

// What a dialog shows for a failed call: the unreachable text when the
// service was not reached; a keyed failure's catalog text; else the service's
// own message, in the interface language where the catalogs have it and as
// sent where not (as plain text, plainText.ts); else the dialog's own text (fallbackKey).
export function shownFailure(error: unknown, t: Translate, fallbackKey: string): string {
  if (isServiceUnreachable(error)) return t(UNREACHABLE_KEY)
  if (error instanceof KeyedError) return t(error.messageKey)
  const message = withoutDirectionControls(failureDetail(error)).trim()
  if (!message) return t(fallbackKey)
  const key = SERVICE_MESSAGE_KEYS[message]
  return key ? t(key) : message
}

// The one rule for a failed service call whose caller has a text of its own
// (ownKey): a time-out gives the caller's time-out text where it has one
// (timeoutKey), a call that got no answer the unreachable text, and every
// other failure, a refusal of the service included, the caller's own text.
export function ownFailureText(error: unknown, t: Translate, ownKey: string, timeoutKey?: string): string {
  if (timeoutKey && isRequestTimeout(error)) return t(timeoutKey)
  return t(isServiceUnreachable(error) ? UNREACHABLE_KEY : ownKey)
}
