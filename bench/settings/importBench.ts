// Runs inside the host's page, signed in against the fake service: times the
// spreadsheet import of many rows into a library whose phrases carry phrase
// hotkeys, with phrase hotkeys on (one registration at the import's end),
// with them off, and on without the batch (every added phrase re-registers
// all of them, as the store's add action does by itself).
import { storeTokens } from '../../web/api/tokens'
import type { User } from '../../web/api/types'
import { applyPhraseSheetRows } from '../../web/import/phraseSheetImport'
import { globalShortcutService } from '../../web/stores/globalShortcutService'
import { useLibraryStore } from '../../web/stores/library'
import { useSessionStore } from '../../web/stores/session'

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
  await useSessionStore().setUser(options.user)
  const store = useLibraryStore()
  const category = await store.addCategory({ name: 'Bench', color: '' })
  const group = await store.addGroup({ name: 'Hotkeys', color: '', category_id: category.id })
  for (let i = 0; i < options.hotkeyed; i++)
    await store.addPhrase({ text: `Hotkey phrase ${i}`, title: null, group_id: group.id, hotkey: hotkeys[i] })
}

export async function timeImport(options: ImportBenchOptions, mode: ImportMode, round: number): Promise<number> {
  const store = useLibraryStore()
  await globalShortcutService.setPhraseShortcutsEnabled(mode !== 'hotkeysOff')
  await store.registerAllPhraseShortcuts()
  const rows: unknown[][] = [['Category', 'Group', 'Title', 'Text']]
  for (let i = 0; i < options.rows; i++)
    rows.push(['Bench', `Import ${mode} ${round}`, `Title ${i}`, `Imported phrase ${i}`])
  const context = { library: store, showToast: () => {} }
  const start = performance.now()
  if (mode === 'hotkeysOnEveryAdd') await applyPhraseSheetRows(rows, context)
  else await store.batchPhraseShortcuts(() => applyPhraseSheetRows(rows, context))
  return performance.now() - start
}

export const registeredPhraseHotkeys = () => globalShortcutService.phraseShortcuts.size
