// The AI clients: the five editing actions of the phrase editor and the reply
// suggestion, all under /ai through their own request helper (60 s; status 401
// drops both tokens). Callers receive the whole answer body unwrapped.
import { API_BASE_URL } from './config'
import { ErrorMessages } from './errorMessages'
import { RequestTimeoutError, sendServiceRequest, type RequestInit, type ServiceResponse } from './request'
import { isServiceUnreachable, KeyedError } from './serviceFailure'
import { removeTokens } from './tokens'

export const AI_TIMEOUT = 60_000
const DEFAULT_PROVIDER = 'deepseek'
const DEFAULT_MODEL = 'deepseek-chat'

export interface AiOptions {
  provider?: string
  model?: string
}

export interface AiResult {
  success: boolean
  message?: string
  data?: {
    output_text?: string
    service_type?: string
    provider?: string
    model?: string
    processing_time_ms?: number
    input_tokens?: number
    output_tokens?: number
    [field: string]: unknown
  }
  [field: string]: unknown
}

async function aiRequestUnauthorized(): Promise<never> {
  try {
    await removeTokens()
  } catch (error) {
    console.warn('Failed to remove stored tokens:', error)
  }
  throw new Error(ErrorMessages.authExpired())
}

export async function aiRequest(path: string, init: RequestInit = {}): Promise<ServiceResponse> {
  const response = await sendServiceRequest(`${API_BASE_URL}/ai${path}`, init, {
    timeoutMs: AI_TIMEOUT,
    timeoutText: () => ErrorMessages.apiTimeout(),
    onUnauthorized: aiRequestUnauthorized,
  })
  if (!response.ok) throw new Error(ErrorMessages.apiRequestFailed(response.status))
  return response
}

// Sends the body and hands back the answer's JSON whole; every failure is
// logged under the label and replaced by the time-out text, the unreachable
// text when no answer came, or else the unavailable text.
async function postToAi(path: string, body: Record<string, unknown>, failureLabel: string): Promise<AiResult> {
  try {
    const response = await aiRequest(path, { method: 'POST', body: JSON.stringify(body) })
    const result = await response.json()
    if (!result) throw new Error('Empty AI response')
    return result as AiResult
  } catch (error) {
    console.error(failureLabel, error)
    if (error instanceof RequestTimeoutError) throw new KeyedError(ErrorMessages.apiTimeout(), 'errors.api.timeout')
    // A ServiceUnreachableError already: passed on as it is.
    if (isServiceUnreachable(error)) throw error
    throw new KeyedError(ErrorMessages.apiServiceUnavailable(), 'errors.api.serviceUnavailable')
  }
}

export function aiEditRequest(path: string, text: string, options: AiOptions = {}): Promise<AiResult> {
  return postToAi(
    path,
    { text, provider: options.provider ?? DEFAULT_PROVIDER, model: options.model ?? DEFAULT_MODEL },
    // A fixed log text, kept as written.
    `AI编辑请求失败 (${path}):`,
  )
}

export function generateAiReply(message: string, context = '', options: AiOptions = {}): Promise<AiResult> {
  return postToAi(
    '/reply',
    { message, context, provider: options.provider ?? DEFAULT_PROVIDER, model: options.model ?? DEFAULT_MODEL },
    // A fixed log text, kept as written.
    'AI回复请求失败:',
  )
}

export const AI_EDIT_ACTIONS = {
  correct: (text: string, options?: AiOptions) => aiEditRequest('/correct', text, options),
  polish: (text: string, options?: AiOptions) => aiEditRequest('/polish', text, options),
  shorten: (text: string, options?: AiOptions) => aiEditRequest('/summarize', text, options),
  expand: (text: string, options?: AiOptions) => aiEditRequest('/expand', text, options),
  rewrite: (text: string, options?: AiOptions) => aiEditRequest('/rewrite', text, options),
  reply: (message: string, context?: string, options?: AiOptions) => generateAiReply(message, context, options),
} as const
