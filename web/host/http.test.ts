import { describe, expect, it } from 'vitest'
import { installFakeIpc, refusal } from './fakeIpc.testkit'
import { base64ToBytes, bytesToBase64, fetch, INLINE_BODY_LIMIT } from './http'

// The fake host answers with what `handler` returns, or fails with what it throws.
function fakeHost(handler: (name: string, args: Record<string, unknown>) => unknown) {
  const ipc = installFakeIpc(async (name, args) => {
    try {
      return { ok: true, value: (await handler(name, args)) ?? null }
    } catch (error) {
      return refusal(String(error))
    }
  })
  return { calls: ipc.requests, names: () => ipc.requests.map((r) => r.name) }
}

const text = (s: string) => bytesToBase64(new TextEncoder().encode(s))

function deferred<T>() {
  let resolve!: (v: T) => void
  let reject!: (e: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

const head = (status: number, extra: Partial<Record<string, unknown>> = {}) => ({
  status,
  status_text: status === 200 ? 'OK' : 'Not Found',
  headers: [
    ['content-type', 'application/json'],
    ['set-cookie', 'a=1'],
    ['set-cookie', 'b=2'],
  ],
  url: 'https://api.example.test/final',
  redirected: true,
  ...extra,
})

describe('http.fetch', () => {
  it('sends the request to the host and streams a body that did not come with the head', async () => {
    const chunks = [
      { chunk: text('{"a":'), done: false },
      { chunk: text('1}'), done: true },
    ]
    const ipc = fakeHost((name) => {
      if (name === 'plugin:http|fetch') return 7
      if (name === 'plugin:http|fetch_send') return head(200)
      if (name === 'plugin:http|fetch_read_body') return chunks.shift()
      throw new Error(`unexpected ${name}`)
    })
    const response = await fetch('https://api.example.test/x?q=1', {
      method: 'post',
      headers: { Authorization: 'Bearer t', 'Content-Type': 'application/json' },
      body: '{"b":2}',
    })
    const sent = ipc.calls[0]
    expect(sent.name).toBe('plugin:http|fetch')
    const { headers, ...rest } = sent.args as { headers: [string, string][] }
    expect(rest).toEqual({ method: 'POST', url: 'https://api.example.test/x?q=1', body: text('{"b":2}') })
    // Header names are case-insensitive; browsers hand them out lower-cased.
    expect(headers.map(([n, v]) => [n.toLowerCase(), v])).toEqual([
      ['authorization', 'Bearer t'],
      ['content-type', 'application/json'],
    ])
    expect(ipc.calls[1]).toEqual({ name: 'plugin:http|fetch_send', args: { rid: 7, body_limit: INLINE_BODY_LIMIT } })
    expect(response.status).toBe(200)
    expect(response.statusText).toBe('OK')
    expect(response.ok).toBe(true)
    expect(response.url).toBe('https://api.example.test/final')
    expect(response.redirected).toBe(true)
    expect(response.headers.get('content-type')).toBe('application/json')
    expect(await response.json()).toEqual({ a: 1 })
    expect(ipc.names().filter((n) => n === 'plugin:http|fetch_read_body')).toHaveLength(2)
  })

  // The host answers a body that came in whole with the head, and the
  // request is over there: nothing is read or cancelled afterwards.
  it.each([
    ['a body', 200, 'GET', text('{"a":1}'), '{"a":1}'],
    ['an empty body', 200, 'GET', '', ''],
    ['no body for 204', 204, 'GET', '', null],
    ['no body for HEAD', 200, 'HEAD', '', null],
  ])('takes %s that came with the head', async (_what, status, method, body, expected) => {
    const ipc = fakeHost((name) => {
      if (name === 'plugin:http|fetch') return 5
      if (name === 'plugin:http|fetch_send') return head(status, { body })
      throw new Error(`unexpected ${name}`)
    })
    const controller = new AbortController()
    const response = await fetch('https://x.test/', { method, signal: controller.signal })
    controller.abort()
    expect(response.status).toBe(status)
    expect(response.url).toBe('https://api.example.test/final')
    if (expected === null) expect(response.body).toBeNull()
    else expect(await response.text()).toBe(expected)
    expect(ipc.names()).toEqual(['plugin:http|fetch', 'plugin:http|fetch_send'])
  })

  it.each([
    ['a text', 'héllo', 'text/plain;charset=UTF-8', 'héllo'],
    [
      'form parameters',
      new URLSearchParams({ a: '1', b: 'x y' }),
      'application/x-www-form-urlencoded;charset=UTF-8',
      'a=1&b=x+y',
    ],
    ['bytes', new Uint8Array([0, 255, 10]), undefined, '\u0000\u00ff\n'],
  ])('encodes %s as the body with the content type a fetch gives it', async (_what, body, type, sent) => {
    const ipc = fakeHost((name) => {
      if (name === 'plugin:http|fetch') return 1
      if (name === 'plugin:http|fetch_send') return head(204, { headers: [] })
      return null
    })
    await fetch('https://x.test/', { method: 'PUT', body })
    const args = ipc.calls[0].args as { headers: [string, string][]; body: string }
    expect(new Map(args.headers).get('content-type')).toBe(type)
    const bytes = base64ToBytes(args.body)
    expect(String.fromCharCode(...bytes)).toBe(
      typeof body === 'string' ? String.fromCharCode(...new TextEncoder().encode(sent)) : sent,
    )
  })

  it('rejects with the host refusal, its text as sent, and sends nothing more', async () => {
    const text = 'url not allowed on the configured scope: ftp://x.test/'
    const ipc = fakeHost(() => {
      throw text
    })
    await expect(fetch('ftp://x.test/')).rejects.toMatchObject({ name: 'HostRefusal', code: 'failed', message: text })
    expect(ipc.names()).toEqual(['plugin:http|fetch'])
  })

  it('gives a response without a body for 204 and frees the host request', async () => {
    const ipc = fakeHost((name) => {
      if (name === 'plugin:http|fetch') return 3
      if (name === 'plugin:http|fetch_send') return head(204, { headers: [] })
      return null
    })
    const response = await fetch('https://x.test/')
    expect(response.status).toBe(204)
    expect(response.body).toBeNull()
    expect(ipc.calls.at(-1)).toEqual({ name: 'plugin:http|fetch_cancel', args: { rid: 3 } })
  })

  it('cancels the host request when the signal aborts before the answer', async () => {
    const sent = deferred<unknown>()
    const ipc = fakeHost((name, args) => {
      if (name === 'plugin:http|fetch') return 9
      if (name === 'plugin:http|fetch_send') return sent.promise
      if (name === 'plugin:http|fetch_cancel') {
        expect(args).toEqual({ rid: 9 })
        sent.reject('Request cancelled')
        return null
      }
      return null
    })
    const controller = new AbortController()
    const pending = fetch('https://x.test/slow', { signal: controller.signal })
    await new Promise((r) => setTimeout(r, 0))
    controller.abort()
    await expect(pending).rejects.toMatchObject({ name: 'AbortError' })
    expect(ipc.names()).toContain('plugin:http|fetch_cancel')
  })

  it('fails the body with the abort reason when the signal aborts while reading', async () => {
    const read = deferred<unknown>()
    const ipc = fakeHost((name) => {
      if (name === 'plugin:http|fetch') return 4
      if (name === 'plugin:http|fetch_send') return head(200)
      if (name === 'plugin:http|fetch_read_body') return read.promise
      if (name === 'plugin:http|fetch_cancel') {
        read.reject('Request cancelled')
        return null
      }
      return null
    })
    const controller = new AbortController()
    const response = await fetch('https://x.test/', { signal: controller.signal })
    const body = response.text()
    await new Promise((r) => setTimeout(r, 0))
    const reason = new DOMException('timed out', 'TimeoutError')
    controller.abort(reason)
    await expect(body).rejects.toBe(reason)
    expect(ipc.calls.filter((c) => c.name === 'plugin:http|fetch_cancel')).toEqual([
      { name: 'plugin:http|fetch_cancel', args: { rid: 4 } },
    ])
  })

  it('does not reach the host when the signal has aborted already', async () => {
    const ipc = fakeHost(() => null)
    const controller = new AbortController()
    controller.abort()
    await expect(fetch('https://x.test/', { signal: controller.signal })).rejects.toMatchObject({ name: 'AbortError' })
    expect(ipc.calls).toHaveLength(0)
  })
})
