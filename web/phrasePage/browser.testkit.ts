// Mounts the phrase page over a scripted store and a fake host bridge for the
// page's unit tests. Each test file still declares the store mock itself:
//   const scripted = vi.hoisted(() => ({ store: null as unknown }))
//   vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))
// and the same for the library, chat-window, app, start-up and sign-in stores
// (see scriptedStore.testkit).
// Never imported by the program.
import { flushPromises, mount } from '@vue/test-utils'
import { vi } from 'vitest'
import { installFakeIpc, type Responder } from '../host/fakeIpc.testkit'
import { MESSAGE_STACK_ID } from '../shell/messageStack'
import PhrasesTab from './PhrasesTab.vue'
import { loadLazyParts, withTexts, type ScriptedStore } from '../stores/scriptedStore.testkit'

export type HostResponder = Responder

export async function mountBrowser(store: ScriptedStore, host: HostResponder = () => ({ ok: true, value: null })) {
  await loadLazyParts()
  const ipc = installFakeIpc(host)
  const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined)
  // The shell's message stack, into which the page puts its copied pill.
  const stack = document.body.appendChild(document.createElement('div'))
  stack.id = MESSAGE_STACK_ID
  const wrapper = mount(PhrasesTab, { attachTo: document.body, ...withTexts() })
  await flushPromises()
  return {
    wrapper,
    ipc,
    /** The log texts written with console.error, first arguments only. */
    logLines: () => logged.mock.calls.map((call) => call[0]),
    successes: () => (wrapper.emitted('show-success') ?? []).map((e) => e[0]),
    errors: () => (wrapper.emitted('show-error') ?? []).map((e) => e[0]),
    signInPrompts: () => (wrapper.emitted('show-sign-in-prompt') ?? []).map((e) => e[0]),
    copiedShown: () => stack.querySelector('[data-testid=copied]') !== null,
    row: (id: string) => wrapper.get(`[data-phrase-id="${id}"]`),
    section: (groupId: string) => wrapper.get(`[data-group-id="${groupId}"]`),
    unmount: () => {
      wrapper.unmount()
      stack.remove()
      logged.mockRestore()
    },
  }
}

export type Browser = Awaited<ReturnType<typeof mountBrowser>>
