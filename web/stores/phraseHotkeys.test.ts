import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Phrase } from '../api/types'
import type { FakeHost } from './fakeHost.testkit'
import { globalShortcutService } from '../hotkeys/globalShortcutService'
import { usePhraseHotkeysStore } from './phraseHotkeys'
import { listedPhrase, loggedLabels, setUpStoreTest } from './storeFakes.testkit'

const phrase = (id: string, hotkey: string | null): Phrase => listedPhrase(id, { hotkey })

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>
const registrations = () => host.sent('plugin:global-shortcut|register').length

beforeEach(async () => {
  ;({ host, errors } = await setUpStoreTest())
})

afterEach(() => {
  vi.restoreAllMocks()
})

describe('registering the phrase hotkeys', () => {
  it('logs a refused hotkey and registers the others; the first phrase keeps a shared one', async () => {
    host.refused.add('Ctrl+1')
    await usePhraseHotkeysStore().registerAllPhraseShortcuts([
      phrase('p1', 'Ctrl+1'),
      phrase('p2', 'Ctrl+2'),
      phrase('p3', 'Ctrl+2'),
      phrase('p4', '   '),
    ])
    expect([...host.shortcuts.keys()]).toEqual(['Ctrl+2'])
    expect(globalShortcutService.phraseShortcuts.get('Ctrl+2')?.phraseId).toBe('p2')
    expect(loggedLabels(errors)).toEqual(['Failed to register phrase shortcut Ctrl+1:'])
  })

  it('runs one registration at a time: the last list wins, nothing stays bound twice', async () => {
    const hotkeys = usePhraseHotkeysStore()
    const first = hotkeys.registerAllPhraseShortcuts([phrase('p1', 'Ctrl+1')])
    const second = hotkeys.registerAllPhraseShortcuts([phrase('p1', 'Ctrl+9')])
    await Promise.all([first, second])
    expect([...host.shortcuts.keys()]).toEqual(['Ctrl+9'])
    expect([...globalShortcutService.phraseShortcuts.keys()]).toEqual(['Ctrl+9'])
  })
})

describe('a batch of phrase list changes', () => {
  it('registers the phrase hotkeys once, at its end, with the final list', async () => {
    const hotkeys = usePhraseHotkeysStore()
    const phrases = [phrase('a', 'Alt+1'), phrase('b', 'Alt+2')]
    const result = await hotkeys.batchPhraseShortcuts(async () => {
      for (const id of ['c', 'd', 'e']) {
        phrases.push(phrase(id, null))
        await hotkeys.registerAllPhraseShortcuts([...phrases])
      }
      return 'done'
    })
    expect(result).toBe('done')
    expect(registrations()).toBe(2)
    expect([...globalShortcutService.phraseShortcuts.keys()]).toEqual(['Alt+1', 'Alt+2'])
  })

  it('registers nothing when nothing asked for it, and again per change afterwards', async () => {
    const hotkeys = usePhraseHotkeysStore()
    const phrases = [phrase('a', 'Alt+1')]
    await hotkeys.batchPhraseShortcuts(async () => {})
    expect(registrations()).toBe(0)
    await hotkeys.registerAllPhraseShortcuts(phrases)
    await hotkeys.registerAllPhraseShortcuts(phrases)
    expect(registrations()).toBe(2)
  })

  it('a failing batch still registers what it asked for', async () => {
    const hotkeys = usePhraseHotkeysStore()
    await expect(
      hotkeys.batchPhraseShortcuts(async () => {
        await hotkeys.registerAllPhraseShortcuts([phrase('a', 'Alt+1')])
        throw new Error('service gone')
      }),
    ).rejects.toThrow('service gone')
    expect(registrations()).toBe(1)
  })
})
