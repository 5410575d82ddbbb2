// Sends one request through the host's HTTP service and hands back its head
// with the means to read or drop the body. The request helpers build on this;
// nothing in the front end uses the page's own fetch for the service.
import { fetch as hostFetch } from '../host/http'

export interface TransportInit {
  method: string
  headers: Record<string, string>
  body?: string
  signal: AbortSignal
}

export interface TransportAnswer {
  status: number
  statusText: string
  headers: Record<string, string>
  // The whole body as text (empty for statuses without a body).
  readBody(): Promise<string>
  // Lets go of a body that will not be read.
  discardBody(): void
}

type HostResponse = Awaited<ReturnType<typeof hostFetch>>

function headerRecord(headers: unknown): Record<string, string> {
  const record: Record<string, string> = {}
  if (!headers) return record
  if (typeof (headers as Headers).forEach === 'function' && !Array.isArray(headers)) {
    ;(headers as Headers).forEach((value, name) => {
      record[name.toLowerCase()] = value
    })
    return record
  }
  const entries = Array.isArray(headers) ? headers : Object.entries(headers as Record<string, string>)
  for (const [name, value] of entries as [string, string][]) record[String(name).toLowerCase()] = String(value)
  return record
}

async function bodyText(response: HostResponse): Promise<string> {
  const candidate = response as unknown as { text?: () => Promise<string> }
  if (typeof candidate.text === 'function') return candidate.text()
  return new Response(response.body as BodyInit | null).text()
}

function dropBody(response: HostResponse): void {
  const body = response.body as unknown
  if (body && typeof (body as ReadableStream).cancel === 'function') {
    ;(body as ReadableStream).cancel().catch(() => {})
  }
}

export async function sendThroughHost(url: string, init: TransportInit): Promise<TransportAnswer> {
  const response = await hostFetch(url, init)
  return {
    status: response.status,
    statusText: response.statusText ?? '',
    headers: headerRecord(response.headers),
    readBody: () => bodyText(response),
    discardBody: () => dropBody(response),
  }
}
