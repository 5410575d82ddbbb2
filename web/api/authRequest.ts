// The request helper of the account endpoints (sign-in, registration, token
// refresh, password reset). An expired sign-in here signs out: both tokens go,
// the stored user stays.
import { API_BASE_URL } from './config'
import { ErrorMessages } from './errorMessages'
import { sendServiceRequest, type RequestInit, type ServiceResponse } from './request'
import { removeTokens } from './tokens'

export const AUTH_TIMEOUT = 60_000

async function accountRequestUnauthorized(): Promise<never> {
  try {
    await removeTokens()
  } catch (error) {
    console.warn('Failed to remove stored tokens:', error)
  }
  throw new Error(ErrorMessages.authExpired())
}

export function authRequest(path: string, init: RequestInit = {}): Promise<ServiceResponse> {
  const url = API_BASE_URL + path
  // Never the body: it carries passwords and tokens.
  console.log('Request:', url, init.method ?? 'GET')
  return sendServiceRequest(url, init, {
    timeoutMs: AUTH_TIMEOUT,
    timeoutText: () => ErrorMessages.apiTimeout(),
    onUnauthorized: accountRequestUnauthorized,
  })
}
