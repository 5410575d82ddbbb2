// The phrase hotkeys: keeps the registered hotkeys in line with the phrase
// list it is given. Runs are queued: each waits for the one before, so two
// quick edits never leave old texts bound or hotkeys released; a run binds
// the list given last.
import { defineStore } from 'pinia'
import type { Phrase } from '../api/types'
import { startedShortcutService } from '../hotkeys/startedShortcutService'

export const usePhraseHotkeysStore = defineStore('phraseHotkeys', () => {
  let queue: Promise<void> = Promise.resolve()
  let wanted: readonly Phrase[] = []

  const enqueue = (run: () => Promise<void>): Promise<void> => {
    queue = queue.then(run, run)
    return queue
  }

  // The first phrase in list order keeps a hotkey that several share.
  async function registerNow(): Promise<void> {
    const globalShortcutService = await startedShortcutService()
    if (!globalShortcutService.getPhraseShortcutsEnabled()) return
    await globalShortcutService.unregisterAllPhraseShortcuts()
    for (const phrase of wanted) {
      const hotkey = phrase.hotkey?.trim()
      if (!hotkey) continue
      try {
        await globalShortcutService.registerPhraseShortcut(hotkey, phrase.text, phrase.id)
      } catch (error) {
        console.error(`Failed to register shortcut for phrase ${phrase.id}:`, error)
      }
    }
  }

  // Inside a batch (a library import adding many phrases) the registrations
  // asked for are folded into one at the batch's end.
  let batches = 0
  let askedInBatch = false

  function registerAllPhraseShortcuts(phrases: readonly Phrase[]): Promise<void> {
    wanted = phrases
    if (batches > 0) {
      askedInBatch = true
      return Promise.resolve()
    }
    return enqueue(registerNow)
  }

  const unregisterAllPhraseShortcuts = (): Promise<void> =>
    enqueue(async () => (await startedShortcutService()).unregisterAllPhraseShortcuts())

  async function batchPhraseShortcuts<T>(work: () => Promise<T>): Promise<T> {
    batches++
    try {
      return await work()
    } finally {
      batches--
      if (batches === 0 && askedInBatch) {
        askedInBatch = false
        await registerAllPhraseShortcuts(wanted)
      }
    }
  }

  return { registerAllPhraseShortcuts, unregisterAllPhraseShortcuts, batchPhraseShortcuts }
})
