import { describe, expect, it } from 'vitest'
import { createTextI18n } from '../i18n/textI18n'
import { RequestTimeoutError } from './request'
import { HostRefusal } from '../host/refusal'
import {
  HttpStatusError,
  KeyedError,
  ownFailureText,
  ServiceUnreachableError,
  shownFailure,
  unknownOutcomeOf,
} from './serviceFailure'

const NO_ANSWER_TEXT = 'Failed to fetch https://svc/api/x: the server cannot be reached (Connection refused)'
const HOST_NO_ANSWER = new HostRefusal('no_answer', NO_ANSWER_TEXT)

function translator(locale: string) {
  const { t } = createTextI18n(locale, 'en').global
  return (key: string) => t(key)
}

describe('what the user is shown for a failed service call', () => {
  it.each([
    // failure, interface language, shown by shownFailure (fallback: teamSharing.loadMembersFailed)
    [
      'the host found no answer',
      HOST_NO_ANSWER,
      'en',
      'Cannot reach the service. Check your connection and try again.',
    ],
    ['the same in Korean', HOST_NO_ANSWER, 'ko', '서비스에 연결할 수 없습니다. 연결을 확인한 후 다시 시도하세요.'],
    // The code decides, not the words: the same words refused as "failed" are shown as sent.
    ['the same words under another code', new HostRefusal('failed', NO_ANSWER_TEXT), 'en', NO_ANSWER_TEXT],
    [
      'a request time-out',
      new RequestTimeoutError('Request timeout, please try again later'),
      'ja',
      'サービスに接続できません。接続を確\u2060認してから、もう一度お試しください。',
    ],
    [
      'an unreachable error',
      new ServiceUnreachableError(NO_ANSWER_TEXT),
      'zh-CN',
      '无法连接到服务。请检查网络连接后重试。',
    ],
    [
      'a service message the catalogs have',
      new Error('Invalid or expired share code'),
      'ko',
      '공유 코드가 잘못되었거나 만료되었습니다',
    ],
    ['a service message they do not have', new Error('Category is full'), 'ko', 'Category is full'],
    // Shown in its own order: the direction controls are removed, markup stays text.
    [
      'a service message with direction controls',
      new Error('\u202E<b>Category</b> is full\u202C \u2067!\u2069'),
      'en',
      '<b>Category</b> is full !',
    ],
    ['a service message of direction controls only', new Error('\u202E\u2066'), 'en', 'Failed to load members'],
    ['a keyed failure', new KeyedError('请先登录', 'errors.auth.loginRequired'), 'en', 'Please login first'],
    ['a failure without words', new Error(''), 'en', 'Failed to load members'],
    [
      'a scope refusal of the host',
      new HostRefusal('failed', 'url not allowed on the configured scope: https://x'),
      'en',
      'url not allowed on the configured scope: https://x',
    ],
  ])('%s', (_, failure, locale, shown) => {
    expect(shownFailure(failure, translator(locale), 'teamSharing.loadMembersFailed')).toBe(shown)
  })

  const UNREACHABLE = 'Cannot reach the service. Check your connection and try again.'
  const TIMEOUT = new RequestTimeoutError('Translation request timeout')
  it.each([
    [HOST_NO_ANSWER, undefined, UNREACHABLE],
    [new Error('Invalid email or password'), undefined, 'Translation failed'],
    [
      new HostRefusal('failed', 'Failed to check for updates: https://r/latest.json answered with status 404'),
      undefined,
      'Translation failed',
    ],
    // A time-out is no answer, unless the caller has a text of its own for it.
    [TIMEOUT, undefined, UNREACHABLE],
    [TIMEOUT, 'errors.translate.timeout', 'Translation request timeout, please try again later'],
    [HOST_NO_ANSWER, 'errors.translate.timeout', UNREACHABLE],
  ])(
    'a caller with texts of its own shows them unless the service was not reached: %s (%s)',
    (failure, timeoutKey, shown) => {
      expect(ownFailureText(failure, translator('en'), 'errors.translate.failed', timeoutKey)).toBe(shown)
    },
  )
})

describe('whether a failed change may have reached the service', () => {
  it.each([
    ['no answer from the host', HOST_NO_ANSWER, { cause: 'noAnswer' }],
    ['a request time-out', new RequestTimeoutError('Request timeout'), { cause: 'noAnswer' }],
    [
      'a failure inside the service',
      new HttpStatusError('HTTP Error: 502', 502),
      { cause: 'serviceFailed', status: 502 },
    ],
    ['a refusal by the service', new HttpStatusError('Category is full', 409), null],
    ['another refusal of the host, in the same words', new HostRefusal('failed', NO_ANSWER_TEXT), null],
  ])('%s', (_, failure, outcome) => {
    expect(unknownOutcomeOf(failure)).toEqual(outcome)
  })
})
