import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

vi.mock('../api/dataApi', async (original) => ({
  ...(await original<typeof import('../api/dataApi')>()),
  userApi: { clearData: vi.fn(), updateProfile: vi.fn() },
}))

import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { userApi } from '../api/dataApi'
import { getLocalDatabase, STORES } from '../db/localDatabase'
import { installFakeIpc, refusal, type FakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'
import type { RefusalCode } from '../host/refusal'
import { i18n, setInterfaceLocale } from '../i18n'
import { messages } from '../i18n/messages'
import { lineOf } from '../shell/logger'
import { useAppStore } from '../stores/app'
import { useStartupStore } from '../stores/startup'
import { useChatWindowStore } from '../stores/chatWindow'
import { useLibraryStore } from '../stores/library'
import { useSessionStore } from '../stores/session'
import { globalShortcutService } from '../hotkeys/globalShortcutService'
import { useThemeStore } from '../stores/theme'
import SettingsTab from './SettingsTab.vue'
import { useSettingsPageStore } from './settingsPage'

let ipc: FakeIpc
let answers: Record<string, unknown>
let failing: Record<string, string>
let refusedShortcut: string | null
let wrapper: VueWrapper

function answer(name: string, args: Record<string, unknown>): HostAnswer {
  if (name in failing) return refusal(failing[name])
  if (name === 'plugin:global-shortcut|register' && (args.shortcuts as string[]).includes(refusedShortcut ?? ''))
    return refusal(`Hotkey ${refusedShortcut} is held by another program`)
  if (name in answers) return { ok: true, value: answers[name] }
  return { ok: true, value: null }
}

const requests = (prefix: string) => ipc.requests.filter((r) => r.name.startsWith(prefix))
// The error lines as the host log gets them.
const errorLines = () => vi.mocked(console.error).mock.calls.map(lineOf)
const byTestId = (id: string) => wrapper.find(`[data-testid="${id}"]`)
const toastText = () => wrapper.find('[role="status"], [role="alert"]').text()

async function openPage(): Promise<void> {
  wrapper = mount(SettingsTab, { global: { plugins: [i18n] }, attachTo: document.body })
  await flushPromises()
}

beforeEach(() => {
  localStorage.clear()
  document.documentElement.classList.remove('dark')
  setInterfaceLocale('en')
  setActivePinia(createPinia())
  answers = {
    'plugin:app|version': '1.0.0',
    'plugin:autostart|is_enabled': false,
    'plugin:global-shortcut|is_registered': false,
  }
  failing = {}
  refusedShortcut = null
  ipc = installFakeIpc(answer)
  Object.assign(globalShortcutService, { currentShortcut: null, phraseShortcutsEnabled: true })
  globalShortcutService.phraseShortcuts.clear()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
})

afterEach(() => {
  wrapper?.unmount()
  useStartupStore().stopTimers()
  vi.restoreAllMocks()
})

describe('opening the page', () => {
  it.each<[string, () => void, Record<string, string | boolean>]>([
    [
      'a fresh installation',
      () => {},
      { version: 'Velbrook v1.0.0', autostart: false, hotkey: 'Ctrl+Shift+S', phrases: true, theme: 'light' },
    ],
    [
      'stored choices',
      () => {
        answers['plugin:autostart|is_enabled'] = true
        localStorage.setItem('globalHotkey', 'Alt+K')
        globalShortcutService.phraseShortcutsEnabled = false
        useThemeStore().isDarkMode = true
      },
      { version: 'Velbrook v1.0.0', autostart: true, hotkey: 'Alt+K', phrases: false, theme: 'dark' },
    ],
    [
      'a registered hotkey before the stored one',
      () => {
        globalShortcutService.currentShortcut = 'Ctrl+Q'
        localStorage.setItem('globalHotkey', 'Alt+K')
      },
      { version: 'Velbrook v1.0.0', autostart: false, hotkey: 'Ctrl+Q', phrases: true, theme: 'light' },
    ],
    [
      'failing version and autostart reads',
      () => {
        failing['plugin:app|version'] = 'no version'
        failing['plugin:autostart|is_enabled'] = 'no autostart'
      },
      { version: 'Velbrook v', autostart: false, hotkey: 'Ctrl+Shift+S', phrases: true, theme: 'light' },
    ],
  ])('%s', async (_, arrange, shown) => {
    arrange()
    await openPage()
    expect(byTestId('version-line').text()).toBe(shown.version)
    expect(byTestId('autostart').attributes('aria-checked')).toBe(String(shown.autostart))
    expect((byTestId('hotkey').element as HTMLInputElement).value).toBe(shown.hotkey)
    expect(byTestId('clear-hotkey').exists()).toBe(true)
    expect(byTestId('phrase-shortcuts').attributes('aria-checked')).toBe(String(shown.phrases))
    expect((byTestId('theme').element as HTMLSelectElement).value).toBe(shown.theme)
    expect(ipc.requests.map((r) => r.name)).toEqual(['plugin:app|version', 'plugin:autostart|is_enabled'])
    if ('no version' === failing['plugin:app|version'])
      expect(errorLines()).toEqual([
        'Failed to get app version: no version',
        'Failed to get autostart status: no autostart',
      ])
  })

  it('shows the profile card only while a user is signed in', async () => {
    await openPage()
    expect(wrapper.text()).not.toContain('Profile')
    Object.assign(useSessionStore(), {
      isLoggedIn: true,
      user: { id: 'u', display_name: 'Ann', email: 'ann@example.com' },
    })
    await flushPromises()
    expect(wrapper.text()).toContain('ann@example.com')
  })

  it('sends close from its close button', async () => {
    await openPage()
    await byTestId('settings-close').trigger('click')
    expect(wrapper.emitted('close')).toHaveLength(1)
  })
})

describe('each control', () => {
  type Case = [string, () => Promise<void>, string, () => void]
  const click = (id: string) => () => byTestId(id).trigger('click')
  const choose = (id: string, value: string) => () => byTestId(id).setValue(value)

  it.each<Case>([
    [
      'always on top',
      click('always-on-top'),
      '',
      () => {
        expect(requests('plugin:window|set_always_on_top').map((r) => r.args)).toEqual([{ value: true }])
        expect(useAppStore().alwaysOnTop).toBe(true)
        expect(localStorage.getItem('alwaysOnTop')).toBe('true')
      },
    ],
    [
      'autostart',
      click('autostart'),
      '',
      () => {
        expect(requests('plugin:autostart|enable')).toHaveLength(1)
        expect(byTestId('autostart').attributes('aria-checked')).toBe('true')
      },
    ],
    [
      'attach to browser',
      click('attach-to-browser'),
      'Browser attachment enabled',
      () => expect(requests('set_attach_to_browser').map((r) => r.args)).toEqual([{ include_browsers: true }]),
    ],
    [
      'translation result language',
      choose('target-language', 'ja'),
      'Translation settings saved',
      () =>
        expect(JSON.parse(localStorage.getItem('translate_settings')!)).toEqual({
          targetLanguage: 'ja',
          sendAfterTranslate: true,
        }),
    ],
    [
      'send after translate',
      click('send-after-translate'),
      'Send after translate disabled',
      () =>
        expect(JSON.parse(localStorage.getItem('translate_settings')!)).toEqual({
          targetLanguage: 'en',
          sendAfterTranslate: false,
        }),
    ],
    [
      'phrase shortcuts',
      click('phrase-shortcuts'),
      '',
      () => {
        expect(localStorage.getItem('phraseShortcutsEnabled')).toBe('false')
        expect(byTestId('phrase-shortcuts').attributes('aria-checked')).toBe('false')
      },
    ],
    [
      'theme',
      choose('theme', 'dark'),
      '',
      () => {
        expect(localStorage.getItem('theme')).toBe('dark')
        expect(document.documentElement.classList.contains('dark')).toBe(true)
      },
    ],
    [
      'website',
      click('website'),
      '',
      () =>
        expect(requests('plugin:shell|open').map((r) => r.args.url)).toEqual([expect.stringMatching(/^https?:\/\//)]),
    ],
    [
      'import template',
      async () => {
        answers.get_import_template_path = '/home/u/.config/tw.kestrune.velbrook/import_template_1.1.xlsx'
        await byTestId('import-template').trigger('click')
      },
      '',
      () =>
        expect(requests('plugin:opener|open_path').map((r) => r.args)).toEqual([
          { path: '/home/u/.config/tw.kestrune.velbrook/import_template_1.1.xlsx' },
        ]),
    ],
  ])('%s, when it works', async (_, act, toast, check) => {
    await openPage()
    await act()
    await flushPromises()
    check()
    if (toast) expect(toastText()).toContain(toast)
    else expect(wrapper.find('[role="status"], [role="alert"]').exists()).toBe(false)
  })

  it.each<[string, string, string, string, string, () => void]>([
    [
      'always on top',
      'plugin:window|set_always_on_top',
      'always-on-top',
      'Failed to toggle always on top: refused',
      '',
      () => expect(useAppStore().alwaysOnTop).toBe(false),
    ],
    [
      'autostart',
      'plugin:autostart|enable',
      'autostart',
      'Failed to toggle autostart: refused',
      '',
      () => expect(byTestId('autostart').attributes('aria-checked')).toBe('false'),
    ],
    [
      'attach to browser',
      'set_attach_to_browser',
      'attach-to-browser',
      'Failed to toggle attach to browser: refused',
      'Failed to set browser attachment',
      () => expect(useChatWindowStore().attachToBrowser).toBe(false),
    ],
    ['website', 'plugin:shell|open', 'website', '打开官网失败: refused', 'Failed to open the website', () => {}],
    [
      'customer service',
      'plugin:shell|open',
      'customer-service',
      '打开反馈链接失败: refused',
      'Failed to open the feedback page',
      () => {},
    ],
    [
      'import template path (its first copy)',
      'get_import_template_path',
      'import-template',
      '打开导入模板文件失败: refused',
      'The import template cannot be written: refused.',
      () => {},
    ],
    [
      'opening the template',
      'plugin:opener|open_path',
      'import-template',
      '打开导入模板文件失败: refused',
      'Failed to open the import template file',
      () => {},
    ],
  ])('%s, when it fails', async (_, operation, control, logged, toast, check) => {
    await openPage()
    failing[operation] = 'refused'
    await byTestId(control).trigger('click')
    await flushPromises()
    expect(errorLines()).toContain(logged)
    if (toast) expect(toastText()).toContain(toast)
    else expect(wrapper.find('[role="status"], [role="alert"]').exists()).toBe(false)
    check()
  })

  // The host's words for a full disk decide nothing; its code does.
  it.each<[RefusalCode, string]>([
    ['disk_full', 'The import template cannot be written: the disk is full.'],
    ['failed', 'The import template cannot be written: No space left on device.'],
  ])('the template copy refused with code %s says: %s', async (code, toast) => {
    const hostText = 'Failed to ensure template exists: Failed to write file /c/t.xlsx: No space left on device'
    ipc = installFakeIpc((name, args) =>
      name === 'get_import_template_path' ? refusal(hostText, code) : answer(name, args),
    )
    await openPage()
    await byTestId('import-template').trigger('click')
    await flushPromises()
    expect(errorLines()).toContain(`打开导入模板文件失败: ${hostText}`)
    expect(toastText()).toBe(toast)
    expect(requests('plugin:opener|open_path')).toEqual([])
  })

  it('"System" stores what the system prefers at that moment', async () => {
    vi.spyOn(window, 'matchMedia').mockReturnValue({ matches: true } as MediaQueryList)
    await openPage()
    await byTestId('theme').setValue('system')
    expect(localStorage.getItem('theme')).toBe('dark')
    expect((byTestId('theme').element as HTMLSelectElement).value).toBe('system')
  })

  it('a language switches every text at once and is stored', async () => {
    await openPage()
    await byTestId('language').setValue('ko')
    expect(wrapper.find('h2').text()).toBe(messages.ko.settings.title)
    expect(localStorage.getItem('locale')).toBe('ko')
    expect(useAppStore().locale).toBe('ko')
  })

  it('switching phrase shortcuts on registers the hotkeys of the phrase list', async () => {
    globalShortcutService.phraseShortcutsEnabled = false
    await openPage()
    useLibraryStore().phrases.push({
      id: 'p',
      text: 'hi',
      title: null,
      title_color: null,
      group_id: null,
      hotkey: ' Alt+H ',
      sort_order: 0,
    })
    await byTestId('phrase-shortcuts').trigger('click')
    await flushPromises()
    expect(requests('plugin:global-shortcut|register').map((r) => r.args.shortcuts)).toEqual([['Alt+H']])
  })
})

describe('the hotkey recorder', () => {
  const keydown = (key: string, held: Partial<Record<'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey', boolean>> = {}) =>
    byTestId('hotkey').trigger('keydown', { key, ...held })
  const registered = () => requests('plugin:global-shortcut|register').map((r) => (r.args.shortcuts as string[]).join())
  const field = () => (byTestId('hotkey').element as HTMLInputElement).value

  it.each<[string, [string, Record<string, boolean>][], string[], string]>([
    [
      'a combination pressed key by key submits only the whole',
      [
        ['Control', { ctrlKey: true }],
        ['Shift', { ctrlKey: true, shiftKey: true }],
        ['S', { ctrlKey: true, shiftKey: true }],
      ],
      ['Ctrl+Shift+S'],
      'Ctrl+Shift+S',
    ],
    ['Shift with a letter, upper-cased', [['a', { shiftKey: true }]], ['Shift+A'], 'Shift+A'],
    [
      'modifiers in fixed order',
      [['k', { metaKey: true, altKey: true, ctrlKey: true }]],
      ['Ctrl+Alt+Meta+K'],
      'Ctrl+Alt+Meta+K',
    ],
    ['a shifted character', [['@', { ctrlKey: true, shiftKey: true }]], ['Ctrl+Shift+@'], 'Ctrl+Shift+@'],
    ['a named key', [['ArrowUp', { altKey: true }]], ['Alt+ARROWUP'], 'Alt+ARROWUP'],
    [
      'a bare key, Escape alone, a lone modifier',
      [
        ['s', {}],
        ['Escape', {}],
        ['Alt', { altKey: true }],
      ],
      [],
      'Ctrl+Shift+S',
    ],
    [
      "delivery's own keys",
      [
        ['v', { ctrlKey: true }],
        ['Enter', { altKey: true }],
      ],
      [],
      'Ctrl+Shift+S',
    ],
    [
      'holding a combination submits it once',
      [
        ['j', { ctrlKey: true }],
        ['j', { ctrlKey: true }],
        ['j', { ctrlKey: true }],
      ],
      ['Ctrl+J'],
      'Ctrl+J',
    ],
  ])('%s', async (_, presses, submitted, shown) => {
    await openPage()
    for (const [key, held] of presses) await keydown(key, held)
    await flushPromises()
    expect(registered()).toEqual(submitted)
    expect(field()).toBe(shown)
  })

  it('on a fresh installation the shown default is registered when recorded', async () => {
    await openPage()
    await keydown('s', { ctrlKey: true, shiftKey: true })
    await flushPromises()
    expect(registered()).toEqual(['Ctrl+Shift+S'])
    expect(globalShortcutService.getCurrentShortcut()).toBe('Ctrl+Shift+S')
  })

  it('the current hotkey recorded again registers nothing', async () => {
    globalShortcutService.currentShortcut = 'Ctrl+Q'
    await openPage()
    await keydown('q', { ctrlKey: true })
    await flushPromises()
    expect(registered()).toEqual([])
  })

  it('a refused combination keeps the field and the previous hotkey', async () => {
    await openPage()
    await keydown('q', { ctrlKey: true })
    await flushPromises()
    refusedShortcut = 'Alt+F4'
    await keydown('F4', { altKey: true })
    await flushPromises()
    expect(field()).toBe('Ctrl+Q')
    expect(errorLines()).toContain('Failed to register hotkey: Hotkey Alt+F4 is held by another program')
    expect(globalShortcutService.getCurrentShortcut()).toBe('Ctrl+Q')
    expect(registered()).toEqual(['Ctrl+Q', 'Alt+F4', 'Ctrl+Q'])
    expect(localStorage.getItem('globalHotkey')).toBe('Ctrl+Q')
  })

  it('types nothing and keeps Tab in the field', async () => {
    await openPage()
    const tab = new KeyboardEvent('keydown', { key: 'Tab', cancelable: true })
    byTestId('hotkey').element.dispatchEvent(tab)
    expect(tab.defaultPrevented).toBe(true)
  })

  it('× releases the hotkey, empties the field and hides itself; a failure keeps the text', async () => {
    await openPage()
    await keydown('q', { ctrlKey: true })
    await flushPromises()
    failing['plugin:global-shortcut|is_registered'] = 'bridge lost'
    await byTestId('clear-hotkey').trigger('click')
    await flushPromises()
    expect(field()).toBe('Ctrl+Q')
    expect(errorLines()).toContain('Failed to clear hotkey: bridge lost')
    delete failing['plugin:global-shortcut|is_registered']
    answers['plugin:global-shortcut|is_registered'] = true
    await byTestId('clear-hotkey').trigger('click')
    await flushPromises()
    expect(field()).toBe('')
    expect(byTestId('hotkey').attributes('placeholder')).toBe('Press hotkey')
    expect(byTestId('clear-hotkey').exists()).toBe(false)
    expect(localStorage.getItem('globalHotkey')).toBeNull()
    expect(requests('plugin:global-shortcut|unregister').map((r) => r.args.shortcuts)).toEqual([['Ctrl+Q']])
  })
})

describe("the room kept for the window's messages", () => {
  it('stands at the foot only while a message shows', async () => {
    const stack = document.body.appendChild(document.createElement('div'))
    stack.id = 'message-stack'
    try {
      // The real Transition: its stub would stand in the stack as an element.
      wrapper = mount(SettingsTab, {
        global: { plugins: [i18n], stubs: { transition: false } },
        attachTo: document.body,
      })
      await flushPromises()
      const room = () => wrapper.find('[data-testid=message-room]').exists()
      expect(room()).toBe(false)
      useSettingsPageStore().showToast('Saved', 'success')
      await flushPromises()
      expect(stack.textContent).toContain('Saved')
      expect(room()).toBe(true)
      useSettingsPageStore().hideToast()
      await vi.waitFor(() => expect(stack.childElementCount).toBe(0))
      await flushPromises()
      expect(room()).toBe(false)
    } finally {
      wrapper.unmount()
      stack.remove()
    }
  })
})

describe('clear data', () => {
  const dialogButtons = () => wrapper.findAll('[role="dialog"] button').map((b) => b.text())

  it('asks first; cancel changes nothing', async () => {
    await openPage()
    await byTestId('clear-data').trigger('click')
    expect(wrapper.find('[role="dialog"]').text()).toContain('Confirm Clear Data')
    expect(dialogButtons()).toEqual(['Cancel', 'Confirm Clear'])
    await wrapper.get('[role="dialog"]').trigger('keydown', { key: 'Escape' })
    expect(wrapper.find('[role="dialog"]').exists()).toBe(true)
    await byTestId('cancel').trigger('click')
    expect(wrapper.find('[role="dialog"]').exists()).toBe(false)
    expect(userApi.clearData).not.toHaveBeenCalled()
  })

  it('shows the success only after the application state has started again', async () => {
    const order: string[] = []
    vi.spyOn(useLibraryStore(), 'clearAllData').mockImplementation(async () => void order.push('clear'))
    vi.spyOn(useStartupStore(), 'init').mockImplementation(async () => {
      const page = useSettingsPageStore()
      order.push(`init, dialog open: ${page.confirmOpen}, toast: ${page.toast.visible}`)
    })
    await openPage()
    await byTestId('clear-data').trigger('click')
    await byTestId('confirm').trigger('click')
    await flushPromises()
    expect(order).toEqual(['clear', 'init, dialog open: false, toast: false'])
    expect(toastText()).toContain('Data cleared successfully')
  })

  it('a refused delete keeps the local library and shows the failure', async () => {
    vi.mocked(userApi.clearData).mockRejectedValue(new Error('HTTP Error: 500'))
    const library = useLibraryStore()
    await useStartupStore().init()
    const before = library.phrases.length
    expect(before).toBeGreaterThan(0)
    await openPage()
    await byTestId('clear-data').trigger('click')
    await byTestId('confirm').trigger('click')
    await flushPromises()
    expect(library.phrases).toHaveLength(before)
    expect(await (await getLocalDatabase(null)).getAll(STORES.PHRASES)).toHaveLength(before)
    expect(wrapper.find('[role="dialog"]').exists()).toBe(false)
    expect(toastText()).toContain('Failed to clear data')
    expect(errorLines()).toContain('清空数据失败: HTTP Error: 500')
  })
})
