import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Category, Group } from '../api/types'
import { installFakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'
import { setInterfaceLocale } from '../i18n'
import { contentOf, fakeLibrary, phraseRecord as phrase } from '../import/fakeLibrary.testkit'
import { exportLibrary, type BackupFile } from './libraryExport'
import { importLibrary } from '../import/libraryImport'

const categories: Category[] = [
  { id: 'c1', name: 'Sales', color: '#ff0000', sort_order: 0 },
  { id: 'c2', name: 'Support', color: '#00ff00', sort_order: 1 },
]
const groups: Group[] = [
  { id: 'g1', name: 'General', color: '', category_id: 'c1', sort_order: 0 },
  { id: 'g2', name: 'General', color: '', category_id: 'c2', sort_order: 1 },
  { id: 'g3', name: 'Loose', color: '', category_id: null, sort_order: 2 },
]
const phrases = [
  phrase('p1', 'Welcome!', 'g1', 'Hi'),
  phrase('p2', 'We will call back.\nfile:///tmp/card.png', 'g2'),
  phrase('p3', '=1+1 is text', 'g3', 'Formula-like'),
  phrase('p4', 'In the default category', 'g3'),
]

let files: Map<string, unknown>
let chosen: string

function host(name: string, args: Record<string, unknown>): HostAnswer {
  if (name === 'plugin:dialog|save' || name === 'plugin:dialog|open') return { ok: true, value: chosen }
  if (name === 'plugin:fs|write_text_file') files.set(args.path as string, args.contents)
  if (name === 'plugin:fs|write_file') files.set(args.path as string, args.data)
  if (name === 'plugin:fs|read_text_file' || name === 'plugin:fs|read_file')
    return { ok: true, value: files.get(args.path as string) }
  if (name === 'plugin:fs|stat')
    return {
      ok: true,
      value: { size: String(files.get(args.path as string)).length, is_file: true, is_directory: false },
    }
  return { ok: true, value: null }
}

beforeEach(() => {
  setInterfaceLocale('en')
  files = new Map()
  installFakeIpc(host)
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => vi.restoreAllMocks())

describe('export, clear, import', () => {
  it.each(['/tmp/library.json', '/tmp/library.xlsx'])(
    '%s restores every phrase in its group and category',
    async (path) => {
      chosen = path
      const source = { phrases, groups, categories }
      const backup: BackupFile = {
        ...source,
        settings: { theme: 'light', language: 'en', alwaysOnTop: false, autostart: false, globalHotkey: '' },
      }
      const toasts: string[] = []
      await exportLibrary({ collect: () => backup, showToast: (m) => toasts.push(m) })
      expect(files.has(path)).toBe(true)

      const cleared = fakeLibrary()
      await importLibrary({
        library: cleared,
        showToast: (m) => toasts.push(m),
        showSignInPrompt: (m) => toasts.push(m),
        page: { isImporting: false },
      })
      expect(contentOf(cleared)).toEqual(contentOf(source))
      expect(toasts.at(-1)).toBe('Import completed! Successfully imported 4 phrases')
    },
  )
})
