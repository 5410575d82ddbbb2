import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'

import '../stores/storeModules.testkit'

import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { getInterfaceLocale, i18n, setInterfaceLocale } from '../i18n'
import { useAppStore } from '../stores/app'
import { useStartupStore } from '../stores/startup'
import { useChatWindowStore } from '../stores/chatWindow'
import { useThemeStore } from '../stores/theme'
import { useSettingsPageStore } from '../settings/settingsPage'
import { ok, refuse, type FakeHost } from '../stores/fakeHost.testkit'
import { guestLists, refreshModule, setUpStoreTest, tokensState } from '../stores/storeFakes.testkit'
import { RefreshRefused } from '../account/refreshRefused'
import ja from '../i18n/ja'
import { removeWindowHooks } from '../host/windowHooks'
import App from './App.vue'
import { loadLazyParts } from '../stores/scriptedStore.testkit'

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>
const mounted: { unmount(): void }[] = []

beforeAll(loadLazyParts)

beforeEach(async () => {
  ;({ host, errors } = await setUpStoreTest())
  setInterfaceLocale('en')
})

afterEach(() => {
  for (const wrapper of mounted.splice(0)) wrapper.unmount()
  useStartupStore().stopTimers()
  removeWindowHooks()
  vi.restoreAllMocks()
})

function mountApp() {
  const pinia = createPinia()
  setActivePinia(pinia)
  const wrapper = mount(App, { global: { plugins: [pinia, i18n] }, attachTo: document.body })
  mounted.push(wrapper)
  return { wrapper, store: useAppStore() }
}

const loggedTexts = () => errors.mock.calls.map((c: unknown[]) => c[0])
const toast = (wrapper: ReturnType<typeof mountApp>['wrapper']) => {
  const box = wrapper.find('[data-testid=toast]')
  return box.exists() ? [box.attributes('data-kind'), box.get('[data-testid=toast-message]').text()] : null
}

describe('mount', () => {
  it('installs the hooks only after the store has started, and leaves the language as the bootstrap set it', async () => {
    localStorage.setItem('locale', 'ko')
    await setInterfaceLocale('ja')
    const pinia = createPinia()
    setActivePinia(pinia)
    const store = useStartupStore()
    const realInit = store.init
    let finishInit!: () => void
    const gate = new Promise<void>((r) => (finishInit = r))
    vi.spyOn(store, 'init').mockImplementation(async () => {
      await gate
      await realInit()
    })
    mounted.push(mount(App, { global: { plugins: [pinia, i18n] }, attachTo: document.body }))
    await flushPromises()
    expect(window.sendPhraseText).toBeUndefined()
    finishInit()
    await flushPromises()
    expect(getInterfaceLocale()).toBe('ja')
    expect(typeof window.sendPhraseText).toBe('function')
    expect(typeof window.showUpdateProgress).toBe('function')
  })

  it('tells a start-up refusal of the sign-in in the language applied before the mount', async () => {
    localStorage.setItem('user', JSON.stringify({ id: 'u1' }))
    tokensState.refresh = 'r'
    refreshModule.refreshToken.mockRejectedValueOnce(new RefreshRefused('Failed to refresh token'))
    await setInterfaceLocale('ja')
    const { wrapper } = mountApp()
    await flushPromises()
    expect(toast(wrapper)).toEqual(['error', ja.user.signInExpired])
  })

  it('runs the later mount steps when the store start-up fails', async () => {
    const pinia = createPinia()
    setActivePinia(pinia)
    vi.spyOn(useStartupStore(), 'init').mockRejectedValue(new Error('broken start'))
    mounted.push(mount(App, { global: { plugins: [pinia, i18n] }, attachTo: document.body }))
    await flushPromises()
    expect(loggedTexts()).toEqual(['Failed to initialize app store:'])
    expect(typeof window.sendPhraseText).toBe('function')
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
    document.body.dispatchEvent(event)
    expect(event.defaultPrevented).toBe(true)
  })

  it('keeps English texts for a stored language without a catalog, while the store keeps the code', async () => {
    localStorage.setItem('locale', 'xx')
    const { wrapper, store } = mountApp()
    await flushPromises()
    expect(store.locale).toBe('xx')
    expect(wrapper.get('[data-testid=minimize-button]').attributes('title')).toBe('Minimize')
  })

  it('removes its right-click rule when unmounted', async () => {
    const { wrapper } = mountApp()
    await flushPromises()
    wrapper.unmount()
    mounted.length = 0
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
    document.body.dispatchEvent(event)
    expect(event.defaultPrevented).toBe(false)
  })
})

describe('the create-toolbar listener', () => {
  it('is registered after the window hooks and before the attachment poll, and opens the toolbar', async () => {
    localStorage.setItem('aiReplyEnabled', 'true')
    const steps: string[] = []
    host.commands.set('plugin:event|listen', (args) => {
      if (args.event === 'selection://create-toolbar')
        steps.push(`listener (hooks ${typeof window.showUpdateProgress === 'function' ? 'set' : 'missing'})`)
      return ok(5)
    })
    host.commands.set('create_toolbar_window', ok('toolbar'))
    const pinia = createPinia()
    setActivePinia(pinia)
    vi.spyOn(useChatWindowStore(), 'startAutoAttach').mockImplementation(() => void steps.push('poll'))
    mounted.push(mount(App, { global: { plugins: [pinia, i18n] }, attachTo: document.body }))
    await flushPromises()
    // The start-up sequence starts the poll first; the mount starts it again after the listener.
    expect(steps).toEqual(['poll', 'listener (hooks set)', 'poll'])

    host.ipc.pushEvent('selection://create-toolbar', { x: 12, y: 34, text: 'selected words' })
    await flushPromises()
    expect(host.ipc.requests.filter((r) => r.name === 'create_toolbar_window').map((r) => r.args)).toEqual([
      { x: 12, y: 34, text: 'selected words' },
    ])
  })
})

describe('the phrase send hook', () => {
  it.each([
    [
      'no window attached',
      null,
      ok(),
      ['error', 'No window attached. Bring a chat window to the front to attach to it.'],
      [],
    ],
    [
      'a send',
      { title: 'c', process_name: 'Telegram.exe', hwnd: 7 },
      ok(),
      ['success', 'Phrase sent'],
      ['send_text_to_window'],
    ],
    [
      'a refused send',
      { title: 'c', process_name: 'Telegram.exe', hwnd: 7 },
      refuse('Window not found'),
      ['error', 'Failed to send phrase'],
      ['send_text_to_window'],
    ],
    [
      'a send into a closed window',
      { title: 'c', process_name: 'Telegram.exe', hwnd: 7 },
      refuse('The chat window was closed. Bring the chat window to the front and try again.', 'window_gone'),
      ['error', 'The chat window was closed. Bring the chat window to the front and try again.'],
      ['send_text_to_window'],
    ],
  ])('after %s shows its toast', async (_name, attached, answer, shown, sent) => {
    const { wrapper } = mountApp()
    await flushPromises()
    useChatWindowStore().attachedApp = attached
    host.commands.set('send_text_to_window', answer)
    host.clear()
    await window.sendPhraseText!('hello')
    await flushPromises()
    expect(toast(wrapper)).toEqual(shown)
    expect(host.sent('send_')).toEqual(sent)
  })
})

describe('frame', () => {
  it('opens the settings page and comes back to a new phrase page that restores the saved category', async () => {
    guestLists.categories = [
      { id: 'c1', name: 'One', color: '', sort_order: 0 },
      { id: 'c2', name: 'Two', color: '', sort_order: 1 },
    ]
    localStorage.setItem('selected_category', 'c2')
    const { wrapper } = mountApp()
    await flushPromises()
    const selected = () => wrapper.get('[data-testid=selected-category]').text()
    expect(selected()).toBe('- Two')

    await wrapper.get('[data-testid=category-header]').trigger('click')
    await wrapper.get('[data-category-id=c1]').trigger('click')
    expect(localStorage.getItem('selected_category')).toBe('c1')
    await wrapper.get('[data-testid=settings-button]').trigger('click')
    await flushPromises()
    expect(wrapper.find('[data-testid=settings-page]').exists()).toBe(true)
    localStorage.setItem('selected_category', 'gone')
    await wrapper.get('[data-testid=settings-close]').trigger('click')
    await flushPromises()
    expect(selected()).toBe('- Default Category')
  })

  it('keeps the settings page mounted between openings and refreshes what it shows and closes its confirmation', async () => {
    const { wrapper } = mountApp()
    await flushPromises()
    const toggleSettings = async () => {
      await wrapper.get('[data-testid=settings-button]').trigger('click')
      await flushPromises()
    }
    const themeShown = () => (wrapper.get('[data-testid=theme]').element as HTMLSelectElement).value
    await toggleSettings()
    const page = wrapper.get('[data-testid=settings-page]').element
    expect(themeShown()).toBe('light')
    await wrapper.get('[data-testid=clear-data]').trigger('click')
    const confirmShown = () => document.querySelector('.confirm-card') !== null
    expect(confirmShown()).toBe(true)
    await toggleSettings()
    expect(wrapper.find('[data-testid=search]').exists()).toBe(true)
    expect(confirmShown()).toBe(false)
    useThemeStore().setTheme('dark')

    await toggleSettings()
    expect(wrapper.get('[data-testid=settings-page]').element).toBe(page)
    expect((page as HTMLElement).style.display).toBe('')
    expect(themeShown()).toBe('dark')
    expect(confirmShown()).toBe(false)
    expect(wrapper.find('[data-testid=search]').exists()).toBe(false)
  })

  it("shows the settings page's toast in the window's message stack, and not after the page is left", async () => {
    const { wrapper } = mountApp()
    await flushPromises()
    await wrapper.get('[data-testid=settings-button]').trigger('click')
    await flushPromises()
    useSettingsPageStore().showToast('Saved', 'success')
    await flushPromises()
    const stackToasts = () =>
      [...document.querySelectorAll('[data-testid=message-stack] [data-testid=toast-message]')].map(
        (e) => e.textContent,
      )
    expect(stackToasts()).toEqual(['Saved'])
    await wrapper.get('[data-testid=settings-button]').trigger('click')
    await flushPromises()
    expect(stackToasts()).toEqual([])
  })

  it('hides the window from the close button and asks for nothing on a title-bar double click', async () => {
    const { wrapper } = mountApp()
    await flushPromises()
    host.clear()
    await wrapper.get('[data-testid=title-bar]').trigger('dblclick')
    expect(host.sent()).toEqual([])
    await wrapper.get('[data-testid=close-button]').trigger('click')
    await flushPromises()
    expect(host.sent()).toEqual(['plugin:window|hide'])
    expect(host.window.visible).toBe(false)
  })

  it('keeps the pin as it was and logs when always-on-top is refused', async () => {
    const { wrapper } = mountApp()
    await flushPromises()
    host.commands.set('plugin:window|set_always_on_top', refuse('not allowed'))
    await wrapper.get('[data-testid=always-on-top-button]').trigger('click')
    await flushPromises()
    expect(useAppStore().alwaysOnTop).toBe(false)
    expect(wrapper.get('[data-testid=always-on-top-button]').attributes('aria-pressed')).toBe('false')
    expect(loggedTexts()).toEqual(['Failed to toggle always on top:'])
  })

  it('carries the dark class on its frame in the dark theme', async () => {
    const { wrapper } = mountApp()
    const { useThemeStore } = await import('../stores/theme')
    useThemeStore().setTheme('dark')
    await flushPromises()
    expect(wrapper.get('.app-frame').classes()).toContain('dark')
  })
})
