// Test doubles of the host services that the request helpers use: an
// in-memory credential store and a host HTTP service whose answers the test
// chooses (a handler function, or the fake online service on loopback).
// Used by the unit tests through vi.mock; never imported by the program.
import { nodeFetch } from '../../tests/fixtures/fake-service/node-fetch.mjs'
import type { FakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { SERVICE_ORIGIN } from './config'

export const secrets = new Map<string, string>()
// The store's writes and reservations in the order they came, e.g.
// "set refresh_token"; the tests that look at it clear it themselves.
export const credentialWrites: string[] = []

export const memoryCredentials = {
  async getSecret(name: string): Promise<string | null> {
    return secrets.get(name) ?? null
  },
  async setSecret(name: string, value: string): Promise<void> {
    credentialWrites.push(`set ${name}`)
    secrets.set(name, value)
  },
  async deleteSecret(name: string): Promise<void> {
    credentialWrites.push(`delete ${name}`)
    secrets.delete(name)
  },
  async reserveSecret(name: string): Promise<void> {
    credentialWrites.push(`reserve ${name}`)
  },
  async releaseSecret(name: string): Promise<void> {
    credentialWrites.push(`release ${name}`)
  },
}

export interface FakeHostInit {
  method: string
  headers: Record<string, string>
  body?: string
  signal: AbortSignal
}

export interface FakeHostAnswer {
  status: number
  statusText: string
  headers: Record<string, string>
  body: null
  text(): Promise<string>
}

type Handler = (url: string, init: FakeHostInit) => Promise<FakeHostAnswer>

export const hostHttp: { handler: Handler | null } = { handler: null }

export const fakeHostHttpModule = {
  fetch(url: string, init: FakeHostInit): Promise<FakeHostAnswer> {
    if (!hostHttp.handler) return Promise.reject(new Error('no host HTTP handler set in this test'))
    return hostHttp.handler(url, init)
  },
}

// Sends the helpers' requests to the fake service instead of the built-in
// service origin.
export function routeToFakeService(service: FakeService): void {
  hostHttp.handler = (url, init) => nodeFetch(url.replace(SERVICE_ORIGIN, service.origin), init)
}

// An answer whose body is the given text (or JSON of the value).
export function answer(status: number, body: unknown = '', headers: Record<string, string> = {}): FakeHostAnswer {
  const text = typeof body === 'string' ? body : JSON.stringify(body)
  return { status, statusText: '', headers, body: null, text: async () => text }
}

// A request that never answers until its signal aborts it.
export function stalledHead(_url: string, init: FakeHostInit): Promise<FakeHostAnswer> {
  return new Promise((_, reject) => {
    init.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))
  })
}

// A head that arrives at once with a body that never ends.
export async function stalledBody(): Promise<FakeHostAnswer> {
  return { status: 200, statusText: 'OK', headers: {}, body: null, text: () => new Promise<string>(() => {}) }
}
