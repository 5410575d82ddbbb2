import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { group, phrase, scriptedStore, type ScriptedStore } from '../stores/scriptedStore.testkit'
import { HostRefusal } from '../host/refusal'
import { RequestTimeoutError } from '../api/request'
import { ServiceUnreachableError } from '../api/serviceFailure'
import { mountBrowser, type Browser } from './browser.testkit'

// The user's text for a closed chat window, shown for the host's refusal by its code.
const CLOSED = 'The chat window was closed. Bring the chat window to the front and try again.'
const WINDOW_GONE = new HostRefusal('window_gone', 'The attached chat window was closed')

const scripted = vi.hoisted(() => ({ store: null as unknown, translate: vi.fn() }))
vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))
vi.mock('../stores/library', () => ({ useLibraryStore: () => scripted.store }))
vi.mock('../stores/chatWindow', async (original) => ({
  ...(await original<object>()),
  useChatWindowStore: () => scripted.store,
}))
vi.mock('../stores/delivery', async (original) => ({
  ...(await original<object>()),
  useDeliveryStore: () => scripted.store,
}))
vi.mock('../stores/app', () => ({ useAppStore: () => scripted.store }))
vi.mock('../stores/startup', () => ({ useStartupStore: () => scripted.store }))
vi.mock('../stores/signIn', () => ({ useSignInStore: () => scripted.store }))
vi.mock('../api/translateApi', () => ({ translateApi: { translateText: scripted.translate } }))

const WINDOW = { title: 'Chat', process_name: 'Telegram', hwnd: 4242 }
const TEXT = 'Hello there\nfile:///pics/cat.png\nfile:///docs/report.pdf'

let store: ScriptedStore
let browser: Browser

async function open() {
  browser = await mountBrowser(store)
  return browser
}
const chips = () => browser.row('p1').findAll('[data-testid=chip-name]')
// Each delivery handed to the store: the file's path, whether it is an image, and the mode.
const deliveries = () => store.deliverFileToApp.mock.calls.map(([file, mode]) => [file.path, file.isImage, mode])

beforeEach(() => {
  vi.useFakeTimers()
  store = scriptedStore({
    groups: [group('g1')],
    phrases: [phrase('p1', { group_id: 'g1', text: TEXT }), phrase('p2', { group_id: 'g1', text: 'Second' })],
    attachedApp: WINDOW,
  })
  scripted.store = store
  scripted.translate.mockReset()
})
afterEach(() => {
  browser?.unmount()
  vi.useRealTimers()
})

describe('phrase clicks', () => {
  it('a single click copies only the message after 300 ms and shows the pill for 2 s', async () => {
    await open()
    await browser.row('p1').trigger('click')
    await vi.advanceTimersByTimeAsync(299)
    expect(store.copyToClipboard).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(store.copyToClipboard).toHaveBeenCalledWith('Hello there')
    expect(browser.copiedShown()).toBe(true)
    await vi.advanceTimersByTimeAsync(2000)
    expect(browser.copiedShown()).toBe(false)
  })

  it('two clicks and the double-click event send the whole text once and copy nothing', async () => {
    await open()
    const row = browser.row('p1')
    await row.trigger('click')
    await row.trigger('click')
    await row.trigger('dblclick')
    await vi.advanceTimersByTimeAsync(1000)
    expect(store.sendTextToApp).toHaveBeenCalledTimes(1)
    expect(store.sendTextToApp).toHaveBeenCalledWith(TEXT)
    expect(store.copyToClipboard).not.toHaveBeenCalled()
  })

  it('only the last of quick clicks on two rows copies', async () => {
    await open()
    await browser.row('p1').trigger('click')
    await browser.row('p2').trigger('click')
    await vi.advanceTimersByTimeAsync(300)
    expect(store.copyToClipboard.mock.calls).toEqual([['Second']])
  })

  it('the send button sends on one click and never reaches the row', async () => {
    await open()
    await browser.row('p1').get('[data-testid=send]').trigger('click')
    await vi.advanceTimersByTimeAsync(300)
    expect(store.sendTextToApp.mock.calls).toEqual([[TEXT]])
    expect(store.copyToClipboard).not.toHaveBeenCalled()
  })

  it('a delivered send marks its row for a moment, at most once a second; a refused one never', async () => {
    const mark = (id: string) => browser.row(id).find('[data-testid=sent-mark]').exists()
    await open()
    await browser.row('p1').trigger('dblclick')
    await flushPromises()
    expect(mark('p1')).toBe(true)
    await browser.row('p2').get('[data-testid=send]').trigger('click')
    await flushPromises()
    expect([mark('p1'), mark('p2')]).toEqual([true, false])
    await vi.advanceTimersByTimeAsync(1500)
    expect(mark('p1')).toBe(false)
    await browser.row('p2').get('[data-testid=send]').trigger('click')
    await flushPromises()
    expect(mark('p2')).toBe(true)
    store.sendTextToApp.mockRejectedValue('Failed to set foreground window')
    await vi.advanceTimersByTimeAsync(1500)
    await browser.row('p1').trigger('dblclick')
    await flushPromises()
    expect([mark('p1'), mark('p2')]).toEqual([false, false])
  })

  it('a failing copy is only logged; a refused send says the phrase was not sent', async () => {
    store.copyToClipboard.mockRejectedValue(new Error('clipboard busy'))
    store.sendTextToApp.mockRejectedValue('Failed to set foreground window')
    await open()
    await browser.row('p1').trigger('click')
    await vi.advanceTimersByTimeAsync(300)
    await browser.row('p2').trigger('dblclick')
    await flushPromises()
    expect(browser.logLines()).toEqual(['Failed to copy phrase:'])
    expect(browser.copiedShown()).toBe(false)
    expect(browser.errors()).toEqual(['Failed to send phrase'])
    expect(browser.successes()).toEqual([])
  })

  it('a send into a closed chat window, or after it closed, says how to go on', async () => {
    store.sendTextToApp.mockRejectedValue(WINDOW_GONE)
    await open()
    await browser.row('p2').trigger('dblclick')
    await flushPromises()
    expect(browser.errors()).toEqual([CLOSED])
    store.attachedApp = null
    store.attachedWindowClosed = true
    await browser.row('p2').trigger('dblclick')
    await flushPromises()
    expect(browser.errors()).toEqual([CLOSED, CLOSED])
    expect(store.sendTextToApp).toHaveBeenCalledTimes(1)
  })

  it.each([
    {
      name: 'a text the chat window did not take',
      refusal: new HostRefusal('not_taken', 'not taken'),
      error: 'The chat window did not take the text. Press Enter in the chat window to send it.',
      partly: false,
    },
    {
      name: 'a phrase cut by its window closing',
      refusal: new HostRefusal('window_gone', 'closed', { sent: 1, total: 3 }),
      error: '1 of 3 items were sent; the chat window was closed before the rest.',
      partly: true,
    },
    {
      name: 'a phrase cut by another failure',
      refusal: new HostRefusal('failed', 'File does not exist: /docs/report.pdf', { sent: 2, total: 3 }),
      error: '2 of 3 items were sent; the rest could not be sent.',
      partly: true,
    },
  ])('$name says so, and the row shows no "Sent"', async ({ refusal, error, partly }) => {
    const marks = () =>
      ['sent-mark', 'partly-sent-mark'].map((m) => browser.row('p1').find(`[data-testid=${m}]`).exists())
    store.sendTextToApp.mockRejectedValue(refusal)
    await open()
    await browser.row('p1').trigger('dblclick')
    await flushPromises()
    expect(browser.errors()).toEqual([error])
    expect(marks()).toEqual([false, partly])
    // It stays until the next send that goes through.
    await vi.advanceTimersByTimeAsync(5000)
    expect(marks()).toEqual([false, partly])
    store.sendTextToApp.mockResolvedValue(undefined)
    await browser.row('p2').trigger('dblclick')
    await flushPromises()
    expect(marks()).toEqual([false, false])
  })

  it.each([
    { name: 'a double click', send: () => browser.row('p2').trigger('dblclick') },
    { name: 'the send button', send: () => browser.row('p2').get('[data-testid=send]').trigger('click') },
  ])('$name without a chat window asks for one and sends nothing', async ({ send }) => {
    store.attachedApp = null
    await open()
    await send()
    await vi.advanceTimersByTimeAsync(300)
    expect(browser.errors()).toEqual(['No window attached. Bring a chat window to the front to attach to it.'])
    expect(store.sendTextToApp).not.toHaveBeenCalled()
    expect(store.copyToClipboard).not.toHaveBeenCalled()
  })
})

describe('attachment chips', () => {
  it.each([
    {
      name: 'image click pastes after 250 ms',
      chip: 0,
      event: 'click',
      delay: 250,
      delivery: ['/pics/cat.png', true, 'paste'],
      message: 'File cat.png pasted',
    },
    {
      name: 'file click pastes',
      chip: 1,
      event: 'click',
      delay: 250,
      delivery: ['/docs/report.pdf', false, 'paste'],
      message: 'File report.pdf pasted',
    },
    {
      name: 'image double click sends at once',
      chip: 0,
      event: 'dblclick',
      delay: 0,
      delivery: ['/pics/cat.png', true, 'send'],
      message: 'File cat.png sent',
    },
    {
      name: 'file double click sends',
      chip: 1,
      event: 'dblclick',
      delay: 0,
      delivery: ['/docs/report.pdf', false, 'send'],
      message: 'File report.pdf sent',
    },
  ])('$name', async ({ chip, event, delay, delivery, message }) => {
    await open()
    await chips()[chip].trigger(event)
    if (delay > 0) {
      await vi.advanceTimersByTimeAsync(delay - 1)
      expect(deliveries()).toEqual([])
      await vi.advanceTimersByTimeAsync(1)
    }
    await flushPromises()
    expect(deliveries()).toEqual([delivery])
    expect(browser.successes()).toEqual([message])
    await vi.advanceTimersByTimeAsync(500)
    expect(store.copyToClipboard).not.toHaveBeenCalled()
    expect(store.sendTextToApp).not.toHaveBeenCalled()
  })

  it('clicks then a double click on a name send once and paste nothing', async () => {
    await open()
    await chips()[1].trigger('click')
    await chips()[1].trigger('click')
    await chips()[1].trigger('dblclick')
    await vi.advanceTimersByTimeAsync(500)
    expect(deliveries()).toEqual([['/docs/report.pdf', false, 'send']])
  })

  it('a click on the paper clip reaches the row and copies the phrase', async () => {
    await open()
    await browser.row('p1').findAll('[data-testid=chip-icon]')[0].trigger('click')
    await vi.advanceTimersByTimeAsync(300)
    expect(store.copyToClipboard).toHaveBeenCalledWith('Hello there')
  })

  it.each([
    {
      event: 'click',
      delay: 250,
      refusal: 'Failed to set file to clipboard: gone',
      failure: 'Failed to paste file report.pdf',
    },
    {
      event: 'dblclick',
      delay: 0,
      refusal: 'Failed to set file to clipboard: gone',
      failure: 'Failed to send file report.pdf',
    },
    { event: 'dblclick', delay: 0, refusal: WINDOW_GONE, failure: CLOSED },
  ])('a refused $event shows its failure', async ({ event, delay, refusal, failure }) => {
    store.deliverFileToApp.mockRejectedValue(refusal)
    await open()
    await chips()[1].trigger(event)
    await vi.advanceTimersByTimeAsync(delay)
    await flushPromises()
    expect(browser.errors()).toEqual([failure])
  })

  it.each([
    { event: 'click', delay: 250 },
    { event: 'dblclick', delay: 0 },
  ])('without an attached window a $event reports it after $delay ms', async ({ event, delay }) => {
    store.attachedApp = null
    await open()
    await chips()[0].trigger(event)
    if (delay > 0) {
      await vi.advanceTimersByTimeAsync(delay - 1)
      expect(browser.errors()).toEqual([])
      await vi.advanceTimersByTimeAsync(1)
    }
    expect(browser.errors()).toEqual(['No window attached. Bring a chat window to the front to attach to it.'])
    expect(deliveries()).toEqual([])
  })
})

describe('translate and send', () => {
  const translateButton = () => browser.row('p1').get('[data-testid=translate]')

  it.each([
    {
      name: 'send after translate, window attached',
      settings: { sendAfterTranslate: true },
      window: WINDOW,
      call: 'sendTextToApp',
      shown: ['Translating...', 'Translation completed and sent'],
      errors: [],
    },
    {
      name: 'send after translate, no window: copied',
      settings: { sendAfterTranslate: true },
      window: null,
      call: 'copyToClipboard',
      shown: ['Translating...', 'Translated and copied — no chat window attached'],
      errors: [],
    },
    {
      name: 'paste when a window is attached',
      settings: { sendAfterTranslate: false },
      window: WINDOW,
      call: 'pasteTextToApp',
      shown: ['Translating...', 'Translation completed and pasted to attached window'],
      errors: [],
    },
    {
      name: 'copy without a window',
      settings: { sendAfterTranslate: false },
      window: null,
      call: 'copyToClipboard',
      shown: ['Translating...', 'Translation completed and copied to clipboard'],
      errors: [],
    },
  ] as const)('$name', async ({ settings, window, call, shown, errors }) => {
    store.isLoggedIn = true
    store.attachedApp = window
    store.translateSettings = { targetLanguage: 'ja', ...settings }
    scripted.translate.mockResolvedValue({ translated_text: 'こんにちは' })
    await open()
    await translateButton().trigger('click')
    await flushPromises()
    expect(scripted.translate).toHaveBeenCalledWith('Hello there', 'ja')
    for (const action of ['sendTextToApp', 'pasteTextToApp', 'copyToClipboard'] as const) {
      expect(store[action].mock.calls).toEqual(action === call ? [['こんにちは']] : [])
    }
    expect(browser.successes()).toEqual(shown)
    expect(browser.errors()).toEqual(errors)
  })

  it.each([
    { action: 'sendTextToApp', sendAfterTranslate: true, error: 'Failed to send phrase' },
    {
      action: 'pasteTextToApp',
      sendAfterTranslate: false,
      error: 'Translated, but pasting into the attached window failed',
    },
  ] as const)(
    'a refused $action after translation reports the failure, not a success',
    async ({ action, sendAfterTranslate, error }) => {
      store.isLoggedIn = true
      store.attachedApp = WINDOW
      store.translateSettings = { targetLanguage: 'ja', sendAfterTranslate }
      store[action].mockRejectedValue('Failed to press V')
      scripted.translate.mockResolvedValue({ translated_text: 'Hi' })
      await open()
      await translateButton().trigger('click')
      await flushPromises()
      expect(browser.successes()).toEqual(['Translating...'])
      expect(browser.errors()).toEqual([error])
    },
  )

  const EMPTY = 'The translation came back empty, please try again'
  it.each([
    { name: 'no answer text', answer: () => Promise.resolve({}), shown: EMPTY },
    { name: 'empty answer text', answer: () => Promise.resolve({ translated_text: '' }), shown: EMPTY },
    { name: 'a refusal', answer: () => Promise.reject(new Error('503')), shown: 'Translation failed' },
    {
      name: 'no answer from the service',
      answer: () => Promise.reject(new ServiceUnreachableError('Connection refused')),
      shown: 'Cannot reach the service. Check your connection and try again.',
    },
    {
      name: 'the time-out',
      answer: () => Promise.reject(new RequestTimeoutError('timeout')),
      shown: 'Translation request timeout, please try again later',
    },
  ])('$name: "$shown"', async ({ answer, shown }) => {
    store.isLoggedIn = true
    scripted.translate.mockImplementation(answer)
    await open()
    await translateButton().trigger('click')
    await flushPromises()
    expect(browser.errors()).toEqual([shown])
    expect(browser.logLines()).toContain('Translation failed:')
    expect(store.sendTextToApp).not.toHaveBeenCalled()
  })

  it('a guest is asked to log in, with the Login button, and nothing is sent', async () => {
    await open()
    await translateButton().trigger('click')
    await flushPromises()
    expect(browser.signInPrompts()).toEqual(['Log in to translate.'])
    expect([browser.errors(), browser.successes()]).toEqual([[], []])
    expect(scripted.translate).not.toHaveBeenCalled()
  })

  it('a phrase of attachments only has nothing to translate and copies an empty text', async () => {
    store.isLoggedIn = true
    store.phrases = [phrase('p1', { group_id: 'g1', text: 'file:///a.png\r\nfile:///b.txt' })]
    await open()
    await translateButton().trigger('click')
    await flushPromises()
    expect(browser.errors()).toEqual(['No content to translate after filtering file paths'])
    expect(scripted.translate).not.toHaveBeenCalled()
    await browser.row('p1').trigger('click')
    await vi.advanceTimersByTimeAsync(300)
    expect(store.copyToClipboard).toHaveBeenCalledWith('')
  })
})
