// The one road of every service request: headers with the bearer token, a
// time-out that covers the token read, the answer up to its last byte, the
// status 401 rule of the calling helper (after one more try with the stored
// token, when that is not the one refused), and a failure without any answer
// raised as a ServiceUnreachableError. Requests go through the host's HTTP
// service, never the page's own network stack.
import { classifyTransportFailure } from './serviceFailure'
import { sendThroughHost, type TransportAnswer } from './transport'
import { getAccessToken, rereadAccessToken } from './tokens'

// The answer of a request helper. Its body has been read in full while the
// time-out ran; text() and json() read that copy.
export interface ServiceResponse {
  status: number
  statusText: string
  ok: boolean
  headers: Record<string, string>
  text(): Promise<string>
  json(): Promise<unknown>
}

export interface RequestInit {
  method?: string
  body?: string
  headers?: Record<string, string>
}

// A request stopped by its time-out; the message is the helper's own text.
export class RequestTimeoutError extends Error {
  constructor(message: string) {
    super(message)
    this.name = 'RequestTimeoutError'
  }
}

export interface RequestRules {
  timeoutMs: number
  // Called when the time-out fires; gives the text of the failure.
  timeoutText: () => string
  // What an answer of status 401 does. The helper's failure is thrown from
  // it; without one, a 401 answer is handed back like any other.
  onUnauthorized?: () => Promise<never>
}

// "Content-Type" first, then the caller's headers (same name, any case:
// the caller's wins), then the bearer token, which no caller can override.
export function buildHeaders(callerHeaders: Record<string, string> | undefined, token: string | null) {
  const headers = new Map<string, [string, string]>()
  const set = (name: string, value: string) => headers.set(name.toLowerCase(), [name, value])
  set('Content-Type', 'application/json')
  for (const [name, value] of Object.entries(callerHeaders ?? {})) set(name, value)
  if (token) set('Authorization', `Bearer ${token}`)
  return Object.fromEntries(headers.values())
}

function bufferedResponse(answer: TransportAnswer, body: string): ServiceResponse {
  return {
    status: answer.status,
    statusText: answer.statusText,
    ok: answer.status >= 200 && answer.status <= 299,
    headers: answer.headers,
    text: async () => body,
    json: async () => JSON.parse(body) as unknown,
  }
}

export async function sendServiceRequest(
  url: string,
  init: RequestInit,
  rules: RequestRules,
): Promise<ServiceResponse> {
  const controller = new AbortController()

  // The time-out covers every host call of the request, the credential
  // store's included: a store waiting on an unlock prompt must fail the
  // request, not hold it (and whoever waits for it) for ever.
  let timer: ReturnType<typeof setTimeout> | undefined
  const timedOut = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      controller.abort()
      reject(new RequestTimeoutError(rules.timeoutText()))
    }, rules.timeoutMs)
  })
  // A time-out that fires while nothing awaits it is no unhandled failure.
  timedOut.catch(() => {})
  const inTime = <T>(step: Promise<T>) => Promise.race([step, timedOut])

  const send = (token: string | null) =>
    inTime(
      sendThroughHost(url, {
        method: init.method ?? 'GET',
        headers: buildHeaders(init.headers, token),
        body: init.body,
        signal: controller.signal,
      }),
    )

  try {
    const token = await inTime(getAccessToken())
    let answer = await send(token)
    if (answer.status === 401) {
      // The token may be the page's copy of one another window has replaced
      // since: the store is read once more, and a different token sent once.
      // A refused request changed nothing on the service, so sending it again
      // creates nothing twice. A store that cannot be read leaves the refusal
      // as it came.
      const stored = await inTime(rereadAccessToken().catch(() => token))
      if (stored !== null && stored !== token) {
        answer.discardBody()
        answer = await send(stored)
      }
    }
    if (answer.status === 401 && rules.onUnauthorized) {
      // The body of a 401 is never read; the host may drop it.
      controller.abort()
      answer.discardBody()
      return await inTime(rules.onUnauthorized())
    }
    const body = await inTime(answer.readBody())
    return bufferedResponse(answer, body)
  } catch (error) {
    throw classifyTransportFailure(error)
  } finally {
    clearTimeout(timer)
  }
}
