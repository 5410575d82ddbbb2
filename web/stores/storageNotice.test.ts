import { describe, expect, it } from 'vitest'
import { i18n, setInterfaceLocale } from '../i18n'
import { GLOBAL_HOTKEY_KEY, PHRASE_SHORTCUTS_ENABLED_KEY } from '../hotkeys/globalShortcutService'
import { LOCALE_STORAGE_KEY } from '../i18n/storedLocale'
import { TRANSLATE_SETTINGS_KEY } from '../preferences/translateSettings'
import { ALWAYS_ON_TOP_KEY } from './app'
import { ATTACH_TO_BROWSER_KEY } from './chatWindow'
import { THEME_STORAGE_KEY } from './theme'
import { RESETTABLE_SETTINGS, storageNoticeText, type LocalSaveFailure, type StorageNotice } from './storageNotice'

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

describe('the settings a lost local storage resets', () => {
  it('are named by the keys their owners store them under', () => {
    expect(RESETTABLE_SETTINGS.map(([key]) => key)).toEqual([
      THEME_STORAGE_KEY,
      LOCALE_STORAGE_KEY,
      ALWAYS_ON_TOP_KEY,
      ATTACH_TO_BROWSER_KEY,
      TRANSLATE_SETTINGS_KEY,
      GLOBAL_HOTKEY_KEY,
      PHRASE_SHORTCUTS_ENABLED_KEY,
    ])
  })

  it('are listed in the interface language', () => {
    setInterfaceLocale('zh-CN')
    const text = storageNoticeText({ kind: 'settingsReset', names: ['settings.theme', 'settings.language'], seq: 1 }, t)
    expect(text).toBe('本机保存的设置已损坏，以下设置已恢复为默认值：主题、语言。')
    setInterfaceLocale('en')
  })
})
