// The pages' side of the host bridge: invoke a host command or a plug-in
// operation, and receive host events. Every other front-end module reaches the
// host through web/host/, never through the bridge directly.
import { bytesToBase64 } from './base64'
import { refusalOf } from './refusal'

interface HostIpc {
  ready: Promise<void>
  request(id: number, name: string, argsJson: string): void
  onReply(listener: (id: number, ok: boolean, payloadJson: string) => void): void
  onEvent(listener: (name: string, payloadJson: string) => void): void
}

declare global {
  interface Window {
    __velbrook_ipc?: HostIpc
  }
}

type Pending = { resolve: (value: unknown) => void; reject: (reason: unknown) => void }

const pending = new Map<number, Pending>()
const eventListeners = new Map<string, Set<(payload: unknown) => void>>()
// Every copy of this module in a page hears every reply on the channel (a
// test's script bundle runs one beside the page's own): each copy numbers its
// calls from a random start, so that two copies' numbers do not meet.
let nextId = 1 + Math.floor(Math.random() * 2 ** 30)
let wired: HostIpc | null = null

function ipc(): HostIpc {
  const bridge = window.__velbrook_ipc
  if (!bridge) throw new Error('The host bridge is not available')
  if (wired !== bridge) {
    wired = bridge
    bridge.onReply((id, ok, payloadJson) => {
      const call = pending.get(id)
      if (!call) return
      pending.delete(id)
      let payload: unknown = null
      try {
        payload = JSON.parse(payloadJson)
      } catch {
        payload = payloadJson
      }
      if (ok) call.resolve(payload)
      else call.reject(refusalOf(payload))
    })
    bridge.onEvent((name, payloadJson) => {
      const listeners = eventListeners.get(name)
      if (!listeners) return
      let payload: unknown = null
      try {
        payload = JSON.parse(payloadJson)
      } catch {
        payload = payloadJson
      }
      for (const listener of [...listeners]) listener(payload)
    })
  }
  return bridge
}

export type InvokeArgs = Record<string, unknown> | Uint8Array

function encodeArgs(args: InvokeArgs | undefined): string {
  if (args instanceof Uint8Array) return JSON.stringify({ __bytes: bytesToBase64(args) })
  return JSON.stringify(args ?? {})
}

// Calls a host command or "plugin:<service>|<operation>". Rejects with the
// host's refusal (a HostRefusal: its code and message).
export function invoke<T = unknown>(name: string, args?: InvokeArgs): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let bridge: HostIpc
    try {
      bridge = ipc()
    } catch (error) {
      reject(error)
      return
    }
    const id = nextId++
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject })
    bridge.request(id, name, encodeArgs(args))
  })
}

// Host-side delivery of every event to this page's listeners.
export function onHostEvent(name: string, listener: (payload: unknown) => void): () => void {
  ipc()
  let listeners = eventListeners.get(name)
  if (!listeners) eventListeners.set(name, (listeners = new Set()))
  listeners.add(listener)
  return () => listeners!.delete(listener)
}

export function isHostAvailable(): boolean {
  return typeof window !== 'undefined' && !!window.__velbrook_ipc
}
