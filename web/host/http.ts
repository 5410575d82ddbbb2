// The host's HTTP service behind a fetch-like function. The page hands the
// request to the host, which sends it (only to URLs inside the HTTP scope of
// the capability) and streams the answer back; the page's AbortSignal
// cancels the host's request. Failures reject with the host's refusal, e.g.
// "url not allowed on the configured scope: file:///etc/passwd", or one coded
// no_answer for a transfer that got no answer at all; an aborted request
// rejects with the signal's reason (an AbortError). A body of up to
// INLINE_BODY_LIMIT bytes comes with the head in one reply; a larger one
// streams in pieces.
import { invoke } from './core'
import { base64ToBytes, bytesToBase64 } from './base64'

export interface HttpRequestInit {
  method?: string
  headers?: HeadersInit
  body?: string | ArrayBuffer | ArrayBufferView | Blob | URLSearchParams | null
  signal?: AbortSignal | null
}

interface FetchHead {
  status: number
  status_text: string
  headers: [string, string][]
  url: string
  redirected: boolean
  // The whole body, when it came with the head: the host request is over.
  body?: string
}

interface BodyChunk {
  chunk: string
  done: boolean
}

// Statuses whose responses carry no body.
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304])
const NORMALISED_METHODS = ['DELETE', 'GET', 'HEAD', 'OPTIONS', 'PATCH', 'POST', 'PUT']

// The host holds the head of an answer until its body has come in whole, up
// to this size: most answers then cost one round trip less, and no reads.
export const INLINE_BODY_LIMIT = 256 * 1024

export { bytesToBase64, base64ToBytes } from './base64'

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError')
}

// The body as bytes, and the content type a fetch would give it.
async function encodeBody(body: HttpRequestInit['body']): Promise<{ bytes: Uint8Array; type?: string } | null> {
  if (body === undefined || body === null) return null
  if (typeof body === 'string') return { bytes: new TextEncoder().encode(body), type: 'text/plain;charset=UTF-8' }
  if (body instanceof URLSearchParams)
    return { bytes: new TextEncoder().encode(body.toString()), type: 'application/x-www-form-urlencoded;charset=UTF-8' }
  if (body instanceof ArrayBuffer) return { bytes: new Uint8Array(body) }
  if (ArrayBuffer.isView(body)) return { bytes: new Uint8Array(body.buffer, body.byteOffset, body.byteLength) }
  if (body instanceof Blob) return { bytes: new Uint8Array(await body.arrayBuffer()), type: body.type || undefined }
  throw new TypeError('Unsupported request body')
}

// Host requests whose Response was dropped unread are cancelled when the
// page's garbage collector takes the Response.
const unread =
  typeof FinalizationRegistry !== 'undefined'
    ? new FinalizationRegistry<number>((rid) => void invoke('plugin:http|fetch_cancel', { rid }).catch(() => {}))
    : null

export async function fetch(input: string | URL, init: HttpRequestInit = {}): Promise<Response> {
  const signal = init.signal ?? null
  if (signal?.aborted) throw abortReason(signal)

  const url = input.toString()
  let method = init.method ?? 'GET'
  const upper = method.toUpperCase()
  if (NORMALISED_METHODS.includes(upper)) method = upper
  const headers = new Headers(init.headers)
  const body = await encodeBody(init.body)
  if (body?.type && !headers.has('content-type')) headers.set('content-type', body.type)

  const rid = await invoke<number>('plugin:http|fetch', {
    method,
    url,
    headers: [...headers.entries()],
    body: body ? bytesToBase64(body.bytes) : null,
  })

  let controller: ReadableStreamDefaultController<Uint8Array> | null = null
  let settled = false
  const cancel = () => invoke('plugin:http|fetch_cancel', { rid }).catch(() => {})
  const onAbort = () => {
    cancel()
    if (controller && !settled) {
      settled = true
      controller.error(abortReason(signal!))
    }
  }
  signal?.addEventListener('abort', onAbort, { once: true })
  const done = () => {
    settled = true
    signal?.removeEventListener('abort', onAbort)
  }
  if (signal?.aborted) {
    onAbort()
    throw abortReason(signal)
  }

  let head: FetchHead
  try {
    head = await invoke<FetchHead>('plugin:http|fetch_send', { rid, body_limit: INLINE_BODY_LIMIT })
  } catch (error) {
    done()
    if (signal?.aborted) throw abortReason(signal)
    throw error
  }

  const noBody = NULL_BODY_STATUSES.has(head.status) || method === 'HEAD'
  const token = {}
  let stream: ReadableStream<Uint8Array> | null = null
  if (head.body !== undefined) {
    done()
    return answer(head, noBody ? null : base64ToBytes(head.body))
  }
  if (noBody) {
    done()
    cancel()
  } else {
    stream = new ReadableStream<Uint8Array>({
      start(c) {
        controller = c
      },
      async pull(c) {
        try {
          const next = await invoke<BodyChunk>('plugin:http|fetch_read_body', { rid })
          if (settled) return
          if (next.chunk) c.enqueue(base64ToBytes(next.chunk))
          if (next.done) {
            done()
            unread?.unregister(token)
            c.close()
          }
        } catch (error) {
          if (settled) return
          done()
          unread?.unregister(token)
          c.error(signal?.aborted ? abortReason(signal) : error)
        }
      },
      cancel() {
        done()
        unread?.unregister(token)
        cancel()
      },
    })
  }

  const response = answer(head, stream)
  if (stream) unread?.register(response, rid, token)
  return response
}

function answer(head: FetchHead, body: BodyInit | null): Response {
  const response = new Response(body, {
    status: head.status,
    statusText: head.status_text,
    headers: head.headers,
  })
  Object.defineProperty(response, 'url', { value: head.url })
  Object.defineProperty(response, 'redirected', { value: head.redirected })
  return response
}
