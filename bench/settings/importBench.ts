// Runs inside the host's page, signed in against the fake service: times the
// spreadsheet import of many rows into a library whose phrases carry phrase
// hotkeys, with phrase hotkeys on (one registration at the import's end),
// with them off, and on without the batch (every added phrase re-registers
// all of them, as the store's add action does by itself).
import { storeTokens } from '../../web/api/tokens'
import type { User } from '../../web/api/types'
import { applyBackupFile, validateBackupFile } from '../../web/import/libraryImport'
import { showImportResult } from '../../web/import/importResult'
import { applyPhraseSheetRows } from '../../web/import/phraseSheetImport'
import { importTarget } from '../../web/settings/dataSettings'
import { globalShortcutService } from '../../web/hotkeys/globalShortcutService'
import { useLibraryStore } from '../../web/stores/library'
import { usePhraseHotkeysStore } from '../../web/stores/phraseHotkeys'
import { useSignInStore } from '../../web/stores/signIn'

export type ImportMode = 'hotkeysOnBatched' | 'hotkeysOff' | 'hotkeysOnEveryAdd'

export interface ImportBenchOptions {
  user: User
  tokens: { access_token: string; refresh_token: string }
  rows: number
  hotkeyed: number
  modes: ImportMode[]
}

// Ctrl+Alt+Shift with a letter, a digit or F1 to F12, then Ctrl+Alt with a
// letter: 74 combinations that every standard keyboard can press. (F13 to F24
// are no keys of their own there: the X server's keyboard gives no key code
// for them, so a hotkey on them cannot be registered.)
const keys = [...'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789', ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`)]
const hotkeys = [
  ...keys.map((k) => `Ctrl+Alt+Shift+${k}`),
  ...[...'ABCDEFGHIJKLMNOPQRSTUVWXYZ'].map((k) => `Ctrl+Alt+${k}`),
]

// `activateStore` installs a fresh Pinia (the runner's entry brings Pinia, as
// a bare import resolves only from the web folder).
export async function prepareImportBench(options: ImportBenchOptions, activateStore: () => void): Promise<void> {
  activateStore()
  await storeTokens(options.tokens)
  await useSignInStore().signIn(options.user)
  const store = useLibraryStore()
  const category = await store.addCategory({ name: 'Bench', color: '' })
  const group = await store.addGroup({ name: 'Hotkeys', color: '', category_id: category.id })
  for (let i = 0; i < options.hotkeyed; i++)
    await store.addPhrase({ text: `Hotkey phrase ${i}`, title: null, group_id: group.id, hotkey: hotkeys[i] })
}

// Answers the time and the number of phrases the library held before: every
// round adds its rows to the same library.
export async function timeImport(
  options: ImportBenchOptions,
  mode: ImportMode,
  round: number,
): Promise<{ ms: number; libraryPhrases: number }> {
  const store = useLibraryStore()
  const libraryPhrases = store.phrases.length
  await globalShortcutService.setPhraseShortcutsEnabled(mode !== 'hotkeysOff')
  const phraseHotkeys = usePhraseHotkeysStore()
  await phraseHotkeys.registerAllPhraseShortcuts(store.phrases)
  const rows: unknown[][] = [['Category', 'Group', 'Title', 'Text']]
  for (let i = 0; i < options.rows; i++)
    rows.push(['Bench', `Import ${mode} ${round}`, `Title ${i}`, `Imported phrase ${i}`])
  const context = { library: importTarget(), showToast: () => {} }
  const start = performance.now()
  if (mode === 'hotkeysOnEveryAdd') await applyPhraseSheetRows(rows, context)
  else await phraseHotkeys.batchPhraseShortcuts(() => applyPhraseSheetRows(rows, context))
  return { ms: performance.now() - start, libraryPhrases }
}

export const registeredPhraseHotkeys = () => globalShortcutService.phraseShortcuts.size

export interface BackupBenchOptions {
  // One fresh account per round: a backup imported a second time into the
  // same library would only skip.
  user: User
  tokens: { access_token: string; refresh_token: string }
  categories: number
  groupsPerCategory: number
  phrasesPerGroup: number
}

function benchBackup(options: BackupBenchOptions) {
  const backup = { categories: [] as object[], groups: [] as object[], phrases: [] as object[] }
  for (let c = 0; c < options.categories; c++) {
    backup.categories.push({ id: `c${c}`, name: `Category ${c + 1}`, color: '#3b82f6' })
    for (let g = 0; g < options.groupsPerCategory; g++) {
      const group = `g${c}.${g}`
      backup.groups.push({ id: group, name: `Group ${c + 1}.${g + 1}`, color: '#22c55e', category_id: `c${c}` })
      for (let p = 0; p < options.phrasesPerGroup; p++)
        backup.phrases.push({
          text: `Backup phrase ${p + 1} of group ${c + 1}.${g + 1}`,
          title: `P${p + 1}`,
          group_id: group,
        })
    }
  }
  return backup
}

// The backup path as the import button runs it once the file is parsed:
// its check, the creation with one hotkey registration at the end and the
// result. Answers the time and the library's size before and after.
export async function timeBackupImport(options: BackupBenchOptions, activateStore: () => void) {
  activateStore()
  await storeTokens(options.tokens)
  await useSignInStore().signIn(options.user)
  const store = useLibraryStore()
  await store.loadAll(true)
  const phrasesBefore = store.phrases.length
  const backup = benchBackup(options)
  let shown = ''
  const context = { library: importTarget(), showToast: (message: string) => void (shown = message) }
  const start = performance.now()
  if (!validateBackupFile(backup).valid) throw new Error('the bench backup fails its check')
  const counts = await usePhraseHotkeysStore().batchPhraseShortcuts(() => applyBackupFile(backup, context))
  showImportResult(counts, context.showToast)
  const ms = performance.now() - start
  return { ms, phrasesBefore, phrasesAfter: store.phrases.length, result: shown }
}

export interface SizedImportOptions {
  // A fresh account per round, seeded on the service with the library size.
  user: User
  tokens: { access_token: string; refresh_token: string }
}

// Signs in with a fresh store, which reads the seeded library into the local
// copy and the lists, then searches once, so that the search index the
// sign-in leaves to an idle moment is built before the import is timed, as
// in a library in use. Answers the number of phrases held.
export async function signInSized(options: SizedImportOptions, activateStore: () => void): Promise<number> {
  activateStore()
  await storeTokens(options.tokens)
  await useSignInStore().signIn(options.user)
  const store = useLibraryStore()
  await store.searchPhrases('phrase')
  return store.phrases.length
}

// Times the import of `rows` sheet rows into a new group of the signed-in
// library; answers the time, the library's size after and the result shown.
export async function timeSizedImport(rows: number) {
  const store = useLibraryStore()
  const sheet: unknown[][] = [['Category', 'Group', 'Title', 'Text']]
  for (let i = 0; i < rows; i++) sheet.push(['Bench', 'Imported', `Title ${i}`, `Imported phrase ${i}`])
  let shown = ''
  const context = { library: importTarget(), showToast: (message: string) => void (shown = message) }
  const start = performance.now()
  await usePhraseHotkeysStore().batchPhraseShortcuts(() => applyPhraseSheetRows(sheet, context))
  return { ms: performance.now() - start, phrasesAfter: store.phrases.length, result: shown }
}
