import { describe, expect, it } from 'vitest'
import { createTextI18n } from '../i18n/textI18n'
import { RequestTimeoutError } from './request'
import { KeyedError, ownFailureText, ServiceUnreachableError, shownFailure } from './serviceFailure'

const HOST_NO_ANSWER = 'Failed to fetch https://svc/api/x: the server cannot be reached (Connection refused)'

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
    [
      'the same as an Error',
      new Error(HOST_NO_ANSWER),
      'ko',
      '서비스에 연결할 수 없습니다. 연결을 확인한 후 다시 시도하세요.',
    ],
    [
      'a request time-out',
      new RequestTimeoutError('Request timeout, please try again later'),
      'ja',
      'サービスに接続できません。接続を確認してから、もう一度お試しください。',
    ],
    [
      'an unreachable error',
      new ServiceUnreachableError(HOST_NO_ANSWER),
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
    ['a keyed failure', new KeyedError('请先登录', 'errors.auth.loginRequired'), 'en', 'Please login first'],
    ['a failure without words', new Error(''), 'en', 'Failed to load members'],
    [
      'a scope refusal of the host',
      'url not allowed on the configured scope: https://x',
      'en',
      'url not allowed on the configured scope: https://x',
    ],
  ])('%s', (_, failure, locale, shown) => {
    expect(shownFailure(failure, translator(locale), 'teamSharing.loadMembersFailed')).toBe(shown)
  })

  it.each([
    [HOST_NO_ANSWER, 'Cannot reach the service. Check your connection and try again.'],
    [new Error('Invalid email or password'), 'Login failed, please check your email and password'],
    [
      'Failed to check for updates: https://r/latest.json answered with status 404',
      'Login failed, please check your email and password',
    ],
  ])('a dialog with texts of its own shows them unless the service was not reached: %s', (failure, shown) => {
    expect(ownFailureText(failure, translator('en'), 'emailAuth.loginError')).toBe(shown)
  })
})
