// A stand-in for the host bridge (window.__velbrook_ipc) in unit tests: it
// records every request and answers with what the test's responder returns;
// pushEvent delivers a host event. Never imported by the program.
import { expect } from 'vitest'
import type { RefusalCode } from './refusal'

export interface RecordedRequest {
  name: string
  args: Record<string, unknown>
}

export interface HostAnswer {
  ok: boolean
  value: unknown
}

// The host's refusal of a call, as the bridge carries it.
export const refusal = (message: string, code: RefusalCode = 'failed'): HostAnswer => ({
  ok: false,
  value: { code, message },
})

// What a page is handed for such a refusal, to match it where it was logged or thrown.
export const refusalWith = (message: string) => expect.objectContaining({ name: 'HostRefusal', message })

export type Responder = (name: string, args: Record<string, unknown>) => HostAnswer | Promise<HostAnswer>

export interface FakeIpc {
  requests: RecordedRequest[]
  pushEvent(name: string, payload: unknown): void
}

export function installFakeIpc(responder: Responder = () => ({ ok: true, value: null })): FakeIpc {
  const replyListeners: ((id: number, ok: boolean, payloadJson: string) => void)[] = []
  const eventListeners: ((name: string, payloadJson: string) => void)[] = []
  const requests: RecordedRequest[] = []
  window.__velbrook_ipc = {
    ready: Promise.resolve(),
    request(id, name, argsJson) {
      const args = JSON.parse(argsJson) as Record<string, unknown>
      requests.push({ name, args })
      void Promise.resolve(responder(name, args)).then((answer) => {
        for (const l of replyListeners) l(id, answer.ok, JSON.stringify(answer.value))
      })
    },
    onReply(listener) {
      replyListeners.push(listener)
    },
    onEvent(listener) {
      eventListeners.push(listener)
    },
  }
  return {
    requests,
    pushEvent(name, payload) {
      for (const l of eventListeners) l(name, JSON.stringify(payload))
    },
  }
}
