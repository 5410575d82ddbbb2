// The request helper of the library data endpoints and the reader of the
// service's response envelope.
import { removeLocal } from '../host/localStorageWrites'
import { API_BASE_URL } from './config'
import { ErrorMessages } from './errorMessages'
import { HttpStatusError } from './serviceFailure'
import { sendServiceRequest, type RequestInit, type ServiceResponse } from './request'
import { removeTokens } from './tokens'

export const API_TIMEOUT = 60_000

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

// An expired sign-in on a data request drops both tokens and the stored user.
async function dataRequestUnauthorized(): Promise<never> {
  removeLocal('user')
  try {
    await removeTokens()
  } catch (error) {
    console.warn('Failed to remove stored tokens:', error)
  }
  throw new Error(ErrorMessages.authExpired())
}

// A refusal by the service of the user's right to the change.
export const isRefusedRight = (error: unknown) => error instanceof HttpStatusError && error.status === 403

// path begins with "/" and carries its query string.
export function apiRequest(path: string, init: RequestInit = {}): Promise<ServiceResponse> {
  const url = API_BASE_URL + path
  // The method and the address only: bodies and headers may carry secrets.
  console.log('API Request:', init.method ?? 'GET', url)
  return sendServiceRequest(url, init, {
    timeoutMs: API_TIMEOUT,
    timeoutText: () => ErrorMessages.apiTimeout(),
    onUnauthorized: dataRequestUnauthorized,
  })
}

export async function handleApiResponse<T = unknown>(response: ServiceResponse): Promise<T> {
  if (!response.ok) {
    let body: Record<string, unknown> = {}
    try {
      const parsed = await response.json()
      if (isObject(parsed)) body = parsed
    } catch {
      // an unreadable error body counts as an empty one
    }
    const message = typeof body.message === 'string' && body.message ? body.message : ''
    throw new HttpStatusError(message || `HTTP Error: ${response.status}`, response.status)
  }
  const body = await response.json()
  console.log('API Response Data:', body)
  if (!isObject(body) || body.success !== true) {
    const message = isObject(body) && typeof body.message === 'string' ? body.message : ''
    throw new Error(message || 'API request failed')
  }
  return body.data as T
}
