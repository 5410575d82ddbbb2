// The translation and AI clients against the fake service.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'

import './hostServiceModules.testkit'

import { startFakeService, type FakeService } from '../../tests/fixtures/fake-service/server.mjs'
import { AI_EDIT_ACTIONS, aiEditRequest, generateAiReply } from './aiApi'
import { HostRefusal } from '../host/refusal'
import { hostHttp, routeToFakeService, secrets, stalledHead } from './fakeHostServices.testkit'
import { ServiceUnreachableError } from './serviceFailure'
import { translateApi } from './translateApi'
import { forgetAccessToken } from './tokens'

const FAILED = 'Translation failed'
const UNAVAILABLE = 'Service temporarily unavailable, please try again later'

let service: FakeService

beforeAll(async () => {
  service = await startFakeService()
})
afterAll(async () => {
  await service.stop()
})
beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('language', 'en')
  localStorage.setItem('user', '{"id":"u"}')
  secrets.clear()
  // Each test is a page of its own: no token copy kept from the one before.
  forgetAccessToken()
  service.clearFaults()
  service.clearRequests()
  routeToFakeService(service)
  const signedIn = service.signIn({ email: 'texts@example.test' })
  secrets.set('access_token', signedIn.access_token)
  secrets.set('refresh_token', signedIn.refresh_token)
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  hostHttp.handler = null
})

describe('translateText', () => {
  it('posts the text with the languages and answers the envelope data', async () => {
    expect(await translateApi.translateText('hello', 'ko')).toMatchObject({ translated_text: '[ko] hello' })
    expect(service.requestsTo('POST', '/translate')[0].body).toEqual({
      text: 'hello',
      source_lang: 'auto',
      target_lang: 'ko',
    })
  })

  it('answers undefined for a success without data', async () => {
    service.addFault({ path: '/translate', status: 200, body: { success: true } })
    expect(await translateApi.translateText('x', 'en', 'zh')).toBeUndefined()
  })

  it.each([
    ['status 401, keeping both tokens', { status: 401, body: { success: false, message: 'Unauthorized' } }],
    ['status 500 with a text body', { status: 500, body: 'down' }],
    ['success false', { status: 200, body: { success: false, message: 'quota' } }],
    ['a body that is not an object', { status: 200, body: [true] }],
  ])('fails with the translation failure text on %s', async (_label, fault) => {
    service.addFault({ path: '/translate', ...fault })
    await expect(translateApi.translateText('x', 'en')).rejects.toMatchObject({
      message: FAILED,
      messageKey: 'errors.translate.failed',
    })
    expect(secrets.size).toBe(2)
    expect(console.error).toHaveBeenCalledWith('Translation error:', expect.any(Error))
  })

  it('passes a 2xx body that is not JSON on as the reader failure', async () => {
    service.addFault({ path: '/translate', status: 200, body: 'not json' })
    await expect(translateApi.translateText('x', 'en')).rejects.toBeInstanceOf(SyntaxError)
  })

  it.each([
    ['ko', '韩语'],
    ['zh-tw', '繁体中文'],
    ['fr', 'fr'],
  ])('names the language %s as %s', (code, name) => {
    expect(translateApi.getLanguageName(code)).toBe(name)
  })

  it('lists the nine target languages in order', () => {
    expect(translateApi.getSupportedLanguages().map((l) => l.code)).toEqual([
      'zh',
      'zh-tw',
      'en',
      'ko',
      'ja',
      'ru',
      'vi',
      'th',
      'hi',
    ])
  })
})

describe('AI editing and replies', () => {
  it.each([
    ['correct', '/ai/correct'],
    ['polish', '/ai/polish'],
    ['shorten', '/ai/summarize'],
    ['expand', '/ai/expand'],
    ['rewrite', '/ai/rewrite'],
  ] as const)('%s posts to %s with the default provider and model, answering the whole body', async (action, path) => {
    const result = await AI_EDIT_ACTIONS[action]('some text')
    expect(service.requestsTo('POST', path)[0].body).toEqual({
      text: 'some text',
      provider: 'deepseek',
      model: 'deepseek-chat',
    })
    expect(result).toMatchObject({
      success: true,
      message: 'OK',
      data: { output_text: expect.any(String), model: 'deepseek-chat' },
    })
  })

  it('sends a provider given as empty text empty', async () => {
    await aiEditRequest('/polish', 't', { provider: '', model: 'm2' })
    expect(service.requestsTo('POST', '/ai/polish')[0].body).toEqual({ text: 't', provider: '', model: 'm2' })
  })

  it('generateAiReply sends an empty context by default', async () => {
    const result = await generateAiReply('how are you?')
    expect(service.requestsTo('POST', '/ai/reply')[0].body).toEqual({
      message: 'how are you?',
      context: '',
      provider: 'deepseek',
      model: 'deepseek-chat',
    })
    expect(result.data?.output_text).toBe('Reply to: how are you?')
  })

  it('hands back an answer with success false as it is', async () => {
    service.addFault({ path: '/ai/expand', status: 200, body: { success: false, message: 'too long' } })
    expect(await AI_EDIT_ACTIONS.expand('t')).toEqual({ success: false, message: 'too long' })
  })

  it.each([
    ['status 500', { status: 500, body: { success: false, message: 'boom' } }],
    ['a body that is JSON null', { status: 200, body: 'null' }],
    ['a body that is JSON false', { status: 200, body: 'false' }],
    ['a missing body', { status: 200 }],
    ['a body that is not JSON', { status: 200, body: '<html>' }],
  ])('fails with the unavailable text on %s', async (_label, fault) => {
    service.addFault({ path: '/ai/rewrite', ...fault })
    await expect(AI_EDIT_ACTIONS.rewrite('t')).rejects.toMatchObject({
      message: UNAVAILABLE,
      messageKey: 'errors.api.serviceUnavailable',
    })
    expect(console.error).toHaveBeenCalledWith('AI编辑请求失败 (/rewrite):', expect.any(Error))
    expect(secrets.size).toBe(2)
  })

  it('on status 401 removes both tokens, keeps the user and fails with the unavailable text', async () => {
    service.accounts.expireAccessTokens()
    await expect(generateAiReply('m')).rejects.toMatchObject({
      message: UNAVAILABLE,
      messageKey: 'errors.api.serviceUnavailable',
    })
    expect(console.error).toHaveBeenCalledWith('AI回复请求失败:', expect.any(Error))
    expect(secrets.size).toBe(0)
    expect(localStorage.getItem('user')).toBe('{"id":"u"}')
  })

  it.each([
    ['an edit', () => AI_EDIT_ACTIONS.polish('t')],
    ['a reply', () => generateAiReply('m')],
  ])('fails with the unreachable text when the service cannot be reached: %s', async (_label, call) => {
    hostHttp.handler = () =>
      Promise.reject(
        new HostRefusal(
          'no_answer',
          'Failed to fetch https://svc/api/ai: the server cannot be reached (Connection refused)',
        ),
      )
    const failure = await call().catch((error: unknown) => error)
    expect(failure).toBeInstanceOf(ServiceUnreachableError)
    expect(failure).toMatchObject({ message: 'Cannot reach the service. Check your connection and try again.' })
  })

  it('fails with the time-out text after 60,000 ms', async () => {
    vi.useFakeTimers()
    hostHttp.handler = stalledHead
    const result = AI_EDIT_ACTIONS.correct('t')
    result.catch(() => {})
    await vi.advanceTimersByTimeAsync(60_000)
    await expect(result).rejects.toMatchObject({
      message: 'Request timeout, please try again later',
      messageKey: 'errors.api.timeout',
    })
  })
})
