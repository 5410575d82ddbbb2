import { afterEach, describe, expect, it } from 'vitest'
import { setInterfaceLocale } from '../i18n'
import { HostRefusal } from '../host/refusal'
import { failureText, FileWriteFailure } from './fileWriteFailure'

const TEMPLATE = {
  diskFull: 'settings.templateDiskFull',
  cannotWrite: 'settings.templateCannotWrite',
  other: 'settings.openTemplateFailed',
}
const refused = (cause: string) =>
  new FileWriteFailure(new HostRefusal('failed', `Failed to write file /home/u/.local/t.xlsx: ${cause}`))

afterEach(() => setInterfaceLocale('en'))

describe("a failed write's cause", () => {
  it.each([
    [
      'en',
      'Not a directory',
      'The import template cannot be written: a part of its folder path is a file, not a folder.',
    ],
    ['ja', 'Not a directory', 'インポートテンプレートを書き込めません：フォルダのパスの途中にファイルがあります。'],
    ['ko', 'Permission denied', '가져오기 템플릿을 쓸 수 없습니다: 접근 권한이 없습니다.'],
    ['zh-TW', 'Read-only file system', '無法寫入匯入範本：磁碟為唯讀。'],
    // A cause without a text of its own keeps the system's words.
    ['ja', 'Stale file handle', 'インポートテンプレートを書き込めません：Stale file handle。'],
  ])('in %s, for "%s": %s', async (locale, cause, shown) => {
    await setInterfaceLocale(locale)
    expect(failureText(refused(cause), TEMPLATE)).toBe(shown)
  })
})
