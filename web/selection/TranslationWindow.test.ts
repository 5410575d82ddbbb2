import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { installFakeIpc, refusal, refusalWith, type FakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'
import { createTextI18n } from '../i18n/textI18n'
import TranslationWindow from './TranslationWindow.vue'
import { startingTargetLanguage } from './useTranslationRun'
import { RequestTimeoutError } from '../api/request'
import { KeyedError } from '../api/serviceFailure'
import { HostRefusal } from '../host/refusal'

const services = vi.hoisted(() => ({
  translateText: vi.fn(),
  generateAiReply: vi.fn(),
  isLoggedIn: vi.fn(),
}))
vi.mock('../api/translateApi', () => ({ translateApi: { translateText: services.translateText } }))
vi.mock('../api/aiApi', () => ({ generateAiReply: services.generateAiReply }))
vi.mock('../account/authApi', () => ({ AuthApi: { isLoggedIn: services.isLoggedIn } }))

interface Deferred<T> {
  promise: Promise<T>
  resolve: (value: T) => void
  reject: (reason: unknown) => void
}
function deferred<T = unknown>(): Deferred<T> {
  let resolve!: (value: T) => void
  let reject!: (reason: unknown) => void
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}

const translated = (text: string) => ({ translated_text: text })
const replied = (text: string) => ({ success: true, data: { output_text: text } })

let host: FakeIpc
let answers: Record<string, HostAnswer>
let wrapper: VueWrapper | null
let logged: ReturnType<typeof vi.spyOn>

// Mounts the page; `early` hook calls come between its set-up and its mounting.
function mountPage(early: unknown[] = [], locale = 'en') {
  const EarlyCaller = defineComponent({
    setup() {
      for (const data of early) window.setTranslationData!(data)
      return () => null
    },
  })
  const Page = defineComponent({ render: () => [h(TranslationWindow), h(EarlyCaller)] })
  wrapper = mount(Page, { global: { plugins: [createTextI18n(locale, 'zh-CN')] } })
  return wrapper
}

async function opened(data: unknown) {
  mountPage([data])
  await flushPromises()
}

const find = (id: string) => wrapper!.find(`[data-testid="${id}"]`)
// What the result area shows: which of its five states, and its text.
const shown = () => {
  if (find('sign-in').exists()) return ['sign-in', find('sign-in-text').text()]
  for (const id of ['progress', 'error', 'result', 'hint']) if (find(id).exists()) return [id, find(id).text()]
  return ['nothing', '']
}
const title = () => wrapper!.find('header').text()
const hostCommands = () => host.requests.filter((r) => !r.name.startsWith('plugin:event|'))

beforeEach(() => {
  // The tests below start from Chinese, as a user who chose it as the result language.
  localStorage.setItem('translate_settings', JSON.stringify({ targetLanguage: 'zh', sendAfterTranslate: true }))
  answers = {}
  host = installFakeIpc((name) => answers[name] ?? { ok: true, value: null })
  history.replaceState(null, '', '/translation.html')
  delete window.translationData
  delete window.setTranslationData
  services.translateText.mockReset().mockResolvedValue(translated('default translation'))
  services.generateAiReply.mockReset().mockResolvedValue(replied('default reply'))
  services.isLoggedIn.mockReset().mockResolvedValue(true)
  logged = vi.spyOn(console, 'error').mockImplementation(() => {})
  wrapper = null
})

afterEach(() => {
  wrapper?.unmount()
  vi.restoreAllMocks()
})

describe('translation inputs', () => {
  // Every input runs the mode's operation; the last one decides what shows.
  // Inputs that come together supersede each other before the sign-in check
  // has answered, so only the last one's request goes out.
  it.each([
    {
      name: 'a hook call before mounting',
      early: [{ text: 'early', mode: 'translate' }],
      source: 'early',
      calls: [['early', 'zh', 'auto']],
    },
    {
      name: 'the query after an earlier hook call',
      early: [{ text: 'early' }],
      query: '?text=from%20query&mode=ai-reply',
      source: 'from query',
      calls: [],
      replies: [['from query']],
    },
    {
      name: 'translationData after the query',
      query: '?text=q',
      global: { text: 'global', mode: 'ai-reply' },
      source: 'global',
      calls: [],
      replies: [['global']],
    },
    {
      name: 'a hook call after mounting, with an empty mode',
      later: [{ text: 'later', mode: '' }],
      source: 'later',
      calls: [['later', 'zh', 'auto']],
    },
    {
      name: 'a hook call without an argument',
      early: [{ text: 'kept', mode: 'translate' }],
      later: [undefined, null],
      source: 'kept',
      calls: [['kept', 'zh', 'auto']],
    },
    {
      name: 'a query without text',
      query: '?text=&mode=ai-reply',
      source: '',
      calls: [],
    },
  ])('$name', async ({ early = [], query = '', global, later = [], source, calls, replies = [] }) => {
    history.replaceState(null, '', `/translation.html${query}`)
    if (global) window.translationData = global
    mountPage(early)
    await flushPromises()
    for (const data of later) window.setTranslationData!(data)
    await flushPromises()
    expect(find('source').exists() ? find('source').text() : '').toBe(source)
    expect(services.translateText.mock.calls).toEqual(calls)
    expect(services.generateAiReply.mock.calls).toEqual(replies)
  })
})

describe('translation runs', () => {
  it.each([
    { mode: 'translate', title: 'Translate', line: 'Log in to translate.' },
    { mode: 'ai-reply', title: 'AI Reply', line: 'Log in to use AI replies.' },
  ])('signed out, mode $mode asks to log in at once and sends nothing', async ({ mode, title: header, line }) => {
    services.isLoggedIn.mockResolvedValue(false)
    await opened({ text: 'hello', mode })
    expect(shown()).toEqual(['sign-in', line])
    expect(title()).toContain(header)
    expect(services.translateText).not.toHaveBeenCalled()
    expect(services.generateAiReply).not.toHaveBeenCalled()
    expect(hostCommands()).toEqual([])
  })

  it('the Login button asks the main window for its sign-in dialog', async () => {
    services.isLoggedIn.mockResolvedValue(false)
    await opened({ text: 'hello', mode: 'ai-reply' })
    await find('sign-in-login').trigger('click')
    await flushPromises()
    expect(host.requests.filter((r) => r.name === 'plugin:event|emit_to').map((r) => r.args)).toEqual([
      { target: 'main', event: 'main://show-sign-in', payload: null },
    ])
  })

  it('the login line follows a later change of the language', async () => {
    services.isLoggedIn.mockResolvedValue(false)
    const i18n = createTextI18n('en', 'zh-CN')
    wrapper = mount(TranslationWindow, { global: { plugins: [i18n] } })
    window.setTranslationData!({ text: 'hello', mode: 'translate' })
    await flushPromises()
    expect(shown()).toEqual(['sign-in', 'Log in to translate.'])
    i18n.global.locale.value = 'ja'
    await flushPromises()
    expect([shown(), find('sign-in-login').text()]).toEqual([
      ['sign-in', '翻訳するにはロ\u2060グ\u2060イ\u2060ンしてください。'],
      'ログイン',
    ])
  })

  it('shows the login line in the page language', async () => {
    services.isLoggedIn.mockResolvedValue(false)
    mountPage([{ text: 'hello', mode: 'translate' }], 'zh-CN')
    await flushPromises()
    expect(shown()).toEqual(['sign-in', '登录后即可翻译。'])
    expect(find('sign-in-login').text()).toBe('登录')
  })

  it.each([
    { mode: 'translate', progress: 'Translating...', hint: 'Click the button below to translate', header: 'Translate' },
    {
      mode: 'ai-reply',
      progress: 'Generating reply...',
      hint: 'Click the button below to generate AI reply',
      header: 'AI Reply',
    },
    // Another mode runs the AI reply but looks like a translation, without the language row.
    { mode: 'summary', progress: 'Translating...', hint: 'Click the button below to translate', header: 'Translate' },
  ])('mode $mode: progress, then result; the hint without text', async ({ mode, progress, hint, header }) => {
    const answer = deferred()
    services.translateText.mockReturnValue(answer.promise)
    services.generateAiReply.mockReturnValue(answer.promise)
    await opened({ text: 'bonjour', mode })
    expect(shown()).toEqual(['progress', progress])
    expect(title()).toContain(header)
    expect(find('target-language').exists()).toBe(mode === 'translate')
    expect(find('regenerate').attributes('disabled')).toBeDefined()
    expect(find('copy').attributes('disabled')).toBeDefined()

    answer.resolve(mode === 'translate' ? translated('hello') : replied('hello'))
    await flushPromises()
    expect(shown()).toEqual(['result', 'hello'])
    expect(services.generateAiReply.mock.calls).toEqual(mode === 'translate' ? [] : [['bonjour']])

    window.setTranslationData!({ text: '', mode })
    await flushPromises()
    expect(shown()).toEqual(['hint', hint])
    await find('regenerate').trigger('click')
    await flushPromises()
    expect(services.translateText.mock.calls.length + services.generateAiReply.mock.calls.length).toBe(1)
  })

  it.each([
    {
      name: 'no data',
      mode: 'translate',
      answer: undefined,
      text: 'The translation came back empty, please try again',
    },
    {
      name: 'no translated_text',
      mode: 'translate',
      answer: { other: 'x' },
      text: 'The translation came back empty, please try again',
    },
    {
      name: 'an empty translated_text',
      mode: 'translate',
      answer: translated(''),
      text: 'The translation came back empty, please try again',
    },
    {
      name: 'success false',
      mode: 'ai-reply',
      answer: { success: false, data: { output_text: 'x' } },
      text: 'AI reply failed',
    },
    { name: 'no output_text', mode: 'ai-reply', answer: { success: true, data: {} }, text: 'AI reply failed' },
    { name: 'no data', mode: 'ai-reply', answer: { success: true }, text: 'AI reply failed' },
  ])('a $mode answer with $name shows "$text"', async ({ mode, answer, text }) => {
    services.translateText.mockResolvedValue(answer)
    services.generateAiReply.mockResolvedValue(answer)
    await opened({ text: 'source', mode })
    expect(shown()).toEqual(['error', text])
    expect(find('copy').attributes('disabled')).toBeDefined()
  })

  // The clients' failures carry the error language's texts (here Korean, for
  // the log); the page shows each kind in its own language.
  const unreachable = new HostRefusal(
    'no_answer',
    'Failed to fetch https://svc/api/x: the server cannot be reached (Could not resolve host: svc)',
  )
  it.each([
    {
      mode: 'translate',
      failure: new RequestTimeoutError('번역 요청 시간 초과'),
      text: 'Translation request timeout, please try again later',
    },
    { mode: 'translate', failure: new KeyedError('번역 실패', 'errors.translate.failed'), text: 'Translation failed' },
    { mode: 'translate', failure: new Error('번역 실패'), text: 'Translation failed' },
    { mode: 'translate', failure: undefined, text: 'Translation failed' },
    { mode: 'translate', failure: unreachable, text: 'Cannot reach the service. Check your connection and try again.' },
    {
      mode: 'ai-reply',
      failure: new KeyedError('요청 시간 초과', 'errors.api.timeout'),
      text: 'Request timeout, please try again later',
    },
    {
      mode: 'ai-reply',
      failure: new KeyedError('서비스를 일시적으로 사용할 수 없습니다', 'errors.api.serviceUnavailable'),
      text: 'Service temporarily unavailable, please try again later',
    },
    { mode: 'ai-reply', failure: new Error(''), text: 'AI reply failed' },
    { mode: 'ai-reply', failure: unreachable, text: 'Cannot reach the service. Check your connection and try again.' },
  ])('a failed $mode run shows "$text", and Regenerate retries', async ({ mode, failure, text }) => {
    services.translateText.mockRejectedValueOnce(failure)
    services.generateAiReply.mockRejectedValueOnce(failure)
    await opened({ text: 'source', mode })
    expect(shown()).toEqual(['error', text])
    expect(logged.mock.calls).toEqual([[mode === 'translate' ? 'Translation failed:' : 'AI reply failed:', failure]])

    await find('regenerate').trigger('click')
    await flushPromises()
    expect(shown()).toEqual(['result', mode === 'translate' ? 'default translation' : 'default reply'])
  })

  it.each([
    {
      mode: 'translate',
      failure: new RequestTimeoutError('timeout'),
      text: '翻訳リクエストがタイムアウトしました。しばらくしてからもう一度お試しください',
    },
    { mode: 'ai-reply', failure: new Error(''), text: 'AI返信の生成に失敗しました' },
  ])('a failed $mode run shows its text in the page language', async ({ mode, failure, text }) => {
    services.translateText.mockRejectedValueOnce(failure)
    services.generateAiReply.mockRejectedValueOnce(failure)
    mountPage([{ text: 'source', mode }], 'ja')
    await flushPromises()
    expect(shown()).toEqual(['error', text])
  })
})

describe('outside text', () => {
  it('renders the source and the answer as text, never as markup', async () => {
    const markup = '<img src=x onerror="window.hacked=1"><b>bold</b>'
    services.translateText.mockResolvedValue(translated(`${markup} translated`))
    await opened({ text: markup, mode: 'translate' })
    expect(find('source').text()).toBe(markup)
    expect(find('result').text()).toBe(`${markup} translated`)
    expect(wrapper!.find('img').exists()).toBe(false)
    expect(wrapper!.find('b').exists()).toBe(false)
  })
})

describe('target language', () => {
  it.each([
    {
      name: 'another language re-runs',
      text: 'hi',
      to: 'en',
      runs: [
        ['hi', 'zh', 'auto'],
        ['hi', 'en', 'auto'],
      ],
    },
    { name: 'the same language does not', text: 'hi', to: 'zh', runs: [['hi', 'zh', 'auto']] },
    { name: 'an empty text sends nothing', text: '', to: 'en', runs: [] },
  ])('$name', async ({ text, to, runs }) => {
    await opened({ text, mode: 'translate' })
    await find('target-language').setValue(to)
    await flushPromises()
    expect(services.translateText.mock.calls).toEqual(runs)
  })

  it('lists the eight languages in order, in the page language', async () => {
    await opened({ text: '', mode: 'translate' })
    const options = find('target-language').findAll('option')
    expect(options.map((o) => [o.attributes('value'), o.text()])).toEqual([
      ['zh', 'Simplified Chinese'],
      ['en', 'English'],
      ['ko', 'Korean'],
      ['ja', 'Japanese'],
      ['ru', 'Russian'],
      ['vi', 'Vietnamese'],
      ['th', 'Thai'],
      ['hi', 'Hindi'],
    ])
  })
})

describe('window controls', () => {
  it.each([
    { name: 'accepted', answer: { ok: true, value: null }, pressed: 'true', line: [] },
    {
      name: 'refused',
      answer: refusal('window not found: translation'),
      pressed: 'false',
      line: [['Failed to toggle pin:', refusalWith('window not found: translation')]],
    },
  ])('pin $name', async ({ answer, pressed, line }) => {
    await opened({ text: '', mode: 'translate' })
    answers['plugin:window|set_always_on_top'] = answer
    await find('pin').trigger('click')
    await flushPromises()
    expect(hostCommands()).toEqual([{ name: 'plugin:window|set_always_on_top', args: { value: true } }])
    expect(find('pin').attributes('aria-pressed')).toBe(pressed)
    expect(logged.mock.calls).toEqual(line)
  })

  it('copies only a result, without any confirmation; a failure is only logged', async () => {
    await opened({ text: 'source', mode: 'translate' })
    await find('copy').trigger('click')
    expect(hostCommands()).toEqual([{ name: 'copy_to_clipboard', args: { text: 'default translation' } }])

    answers.copy_to_clipboard = refusal('Failed to set clipboard text: busy')
    await find('copy').trigger('click')
    await flushPromises()
    expect(logged.mock.calls).toEqual([['Failed to copy:', refusalWith('Failed to set clipboard text: busy')]])
    expect(shown()).toEqual(['result', 'default translation'])
  })

  it('closes with the close button and with Escape; a refused close is logged', async () => {
    await opened({ text: '', mode: 'translate' })
    await find('close').trigger('click')
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    answers['plugin:window|close'] = refusal('window not found: translation')
    await find('close').trigger('click')
    await flushPromises()
    expect(hostCommands().map((r) => r.name)).toEqual([
      'plugin:window|close',
      'plugin:window|close',
      'plugin:window|close',
    ])
    expect(logged.mock.calls).toEqual([['Failed to close window:', refusalWith('window not found: translation')]])
  })

  it('a reused window keeps its pin and its language for the new text', async () => {
    await opened({ text: 'first', mode: 'translate' })
    await find('pin').trigger('click')
    await find('target-language').setValue('ja')
    await flushPromises()
    window.setTranslationData!({ text: 'second', mode: 'translate' })
    await flushPromises()
    expect(services.translateText.mock.calls.at(-1)).toEqual(['second', 'ja', 'auto'])
    expect(find('pin').attributes('aria-pressed')).toBe('true')
    expect((find('target-language').element as HTMLSelectElement).value).toBe('ja')
  })
})

describe('superseded runs', () => {
  it.each([
    { name: 'an earlier success finishing last', settleOld: (d: Deferred<unknown>) => d.resolve(translated('OLD')) },
    {
      name: 'an earlier failure finishing last',
      settleOld: (d: Deferred<unknown>) => d.reject(new Error('old failed')),
    },
  ])('$name changes nothing', async ({ settleOld }) => {
    const old = deferred()
    const latest = deferred()
    services.translateText.mockReturnValueOnce(old.promise).mockReturnValueOnce(latest.promise)
    await opened({ text: 'first', mode: 'translate' })
    window.setTranslationData!({ text: 'second', mode: 'translate' })
    await flushPromises()

    latest.resolve(translated('NEW'))
    await flushPromises()
    settleOld(old)
    await flushPromises()
    expect(shown()).toEqual(['result', 'NEW'])
    await find('copy').trigger('click')
    expect(hostCommands()).toEqual([{ name: 'copy_to_clipboard', args: { text: 'NEW' } }])
  })

  it('an earlier run finishing first leaves the latest one loading', async () => {
    const old = deferred()
    const latest = deferred()
    services.translateText.mockReturnValueOnce(old.promise).mockReturnValueOnce(latest.promise)
    await opened({ text: 'first', mode: 'translate' })
    await find('target-language').setValue('en')
    await flushPromises()

    old.resolve(translated('in Chinese'))
    await flushPromises()
    expect(shown()).toEqual(['progress', 'Translating...'])
    latest.resolve(translated('in English'))
    await flushPromises()
    expect(shown()).toEqual(['result', 'in English'])
  })

  it('a signed-out check that ends a run also ends its progress line', async () => {
    const old = deferred()
    services.translateText.mockReturnValueOnce(old.promise)
    await opened({ text: 'first', mode: 'translate' })
    services.isLoggedIn.mockResolvedValue(false)
    window.setTranslationData!({ text: 'second', mode: 'translate' })
    await flushPromises()
    old.resolve(translated('OLD'))
    await flushPromises()
    expect(shown()).toEqual(['sign-in', 'Log in to translate.'])
  })
})

describe('the target language at the start', () => {
  it.each([
    ['the result language setting', JSON.stringify({ targetLanguage: 'ja', sendAfterTranslate: true }), 'ja'],
    ['a setting the list does not have', JSON.stringify({ targetLanguage: 'zh-tw' }), 'zh'],
    ['no setting: its default', null, 'en'],
    ['an unreadable setting: its default', '{not json', 'en'],
  ])('comes from %s', (_, stored, expected) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    localStorage.removeItem('translate_settings')
    if (stored !== null) localStorage.setItem('translate_settings', stored)
    try {
      expect(startingTargetLanguage()).toBe(expected)
    } finally {
      localStorage.removeItem('translate_settings')
    }
  })
})
