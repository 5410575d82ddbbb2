import { describe, expect, it } from 'vitest'
import { i18n, setInterfaceLocale } from '../i18n'
import { storageNoticeText, type LocalSaveFailure, type StorageNotice } from './storageNotice'

const t = (key: string, params?: Record<string, unknown>) => i18n.global.t(key, params ?? {})
const notice = (kind: StorageNotice['kind'], cause: LocalSaveFailure['cause'], detail = 'UnknownError: x') =>
  ({ kind, failure: { cause, detail }, seq: 1 }) as StorageNotice

describe('what the user is told about the local copy', () => {
  it.each<[string, StorageNotice, string]>([
    ['a full disk', notice('saveFailed', 'diskFull'), 'Could not save on this computer: the disk is full.'],
    [
      'a closed database',
      notice('saveFailed', 'unavailable'),
      'Could not save on this computer: the disk may be full, or the storage folder cannot be written.',
    ],
    [
      'a storage folder that cannot be written',
      notice('saveFailed', 'folderUnwritable'),
      'Could not save on this computer: its storage folder cannot be written.',
    ],
    [
      'a cause the catalogs do not know',
      notice('saveFailed', 'other', 'UnknownError: Internal error'),
      'Could not save on this computer: UnknownError: Internal error',
    ],
    [
      'a storage folder that cannot be written at start-up',
      notice('startupUnwritable', 'other'),
      'Your library cannot be saved on this computer: its storage folder cannot be written. Changes are kept on the service only.',
    ],
    [
      'a full disk at start-up',
      notice('startupUnwritable', 'diskFull'),
      'Your library cannot be saved on this computer: the disk is full. Changes are kept on the service only.',
    ],
  ])('%s', (_, given, text) => {
    setInterfaceLocale('en')
    expect(storageNoticeText(given, t)).toBe(text)
  })

  it('is in the interface language', () => {
    setInterfaceLocale('ja')
    expect(storageNoticeText(notice('saveFailed', 'diskFull'), t)).toBe(
      'このコンピューターに保存できませんでした: ディスクがいっぱいです。',
    )
    setInterfaceLocale('en')
  })
})
