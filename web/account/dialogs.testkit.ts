// Test equipment of the account dialogs and the profile card: mounting with
// the interface texts, and an account service on the injected host transport
// whose answers a test sets per path. Never imported by the program.
import { mount, type ComponentMountingOptions } from '@vue/test-utils'
import { createI18n } from 'vue-i18n'
import type { Component } from 'vue'
import { API_BASE_URL } from '../api/config'
import { answer, hostHttp } from '../api/fakeHostServices.testkit'
import { HostRefusal } from '../host/refusal'
import { messages } from '../i18n/messages'

export function mountWithTexts<C extends Component>(
  component: C,
  options: ComponentMountingOptions<C> = {},
  locale = 'en',
) {
  const i18n = createI18n({
    legacy: false,
    locale,
    fallbackLocale: 'en',
    messages,
    missingWarn: false,
    fallbackWarn: false,
  })
  return mount(component, {
    attachTo: document.body,
    ...options,
    global: { ...(options.global ?? {}), plugins: [...(options.global?.plugins ?? []), i18n] },
  } as ComponentMountingOptions<C>)
}

export interface SentRequest {
  path: string
  method: string
  body: Record<string, unknown> | undefined
}

type Reply = ReturnType<typeof answer>
type Route = (body: Record<string, unknown> | undefined) => Reply | Promise<Reply>

export const ok = (data: unknown = {}, extra: object = {}) =>
  answer(200, { success: true, message: 'OK', data, ...extra })
export const refused = () => answer(400, { success: false, message: 'Refused by the service' })
// What the host's HTTP service rejects with when nothing answers the port.
export const unreachable = (): Promise<Reply> =>
  Promise.reject(
    new HostRefusal(
      'no_answer',
      `Failed to fetch ${API_BASE_URL}/x: the server cannot be reached (Failed to connect: Connection refused)`,
    ),
  )
export const NETWORK_TEXT = 'Cannot reach the service. Check your connection and try again.'

// Answers by path (without the API prefix); an unknown path answers 404.
export function fakeAccountService() {
  const requests: SentRequest[] = []
  const routes = new Map<string, Route>()
  hostHttp.handler = async (url, init) => {
    const path = url.slice(API_BASE_URL.length)
    const body = init.body ? (JSON.parse(init.body) as Record<string, unknown>) : undefined
    requests.push({ path, method: init.method, body })
    const route = routes.get(path)
    return route ? route(body) : answer(404, { success: false, message: 'Not found' })
  }
  return {
    requests,
    on(path: string, route: Route) {
      routes.set(path, route)
    },
    to: (path: string) => requests.filter((request) => request.path === path),
  }
}

// A reply that waits until the test lets it go.
export function heldReply(reply: Reply) {
  let release!: () => void
  const released = new Promise<void>((resolve) => {
    release = resolve
  })
  return { route: async () => (await released, reply), release }
}

export async function flush(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve()
}
