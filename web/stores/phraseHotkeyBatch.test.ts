import { beforeEach, describe, expect, it } from 'vitest'
import { ref } from 'vue'
import type { Phrase } from '../api/types'
import { installFakeIpc, type FakeIpc } from '../host/fakeIpc.testkit'
import { globalShortcutService } from './globalShortcutService'
import { usePhraseHotkeys } from './phraseHotkeys'

const phrase = (id: string, hotkey: string | null): Phrase => ({
  id,
  text: `text ${id}`,
  title: null,
  title_color: null,
  group_id: null,
  hotkey,
  sort_order: 0,
})

let ipc: FakeIpc
const registrations = () => ipc.requests.filter((r) => r.name === 'plugin:global-shortcut|register').length

beforeEach(() => {
  ipc = installFakeIpc((name) => ({ ok: true, value: name.endsWith('is_registered') ? true : null }))
  Object.assign(globalShortcutService, { currentShortcut: null, phraseShortcutsEnabled: true })
  globalShortcutService.phraseShortcuts.clear()
})

describe('a batch of phrase list changes', () => {
  it('registers the phrase hotkeys once, at its end, with the final list', async () => {
    const phrases = ref([phrase('a', 'Alt+1'), phrase('b', 'Alt+2')])
    const { registerAllPhraseShortcuts, batchPhraseShortcuts } = usePhraseHotkeys(phrases)
    const result = await batchPhraseShortcuts(async () => {
      for (const id of ['c', 'd', 'e']) {
        phrases.value.push(phrase(id, null))
        await registerAllPhraseShortcuts()
      }
      return 'done'
    })
    expect(result).toBe('done')
    expect(registrations()).toBe(2)
    expect([...globalShortcutService.phraseShortcuts.keys()]).toEqual(['Alt+1', 'Alt+2'])
  })

  it('registers nothing when nothing asked for it, and again per change afterwards', async () => {
    const phrases = ref([phrase('a', 'Alt+1')])
    const { registerAllPhraseShortcuts, batchPhraseShortcuts } = usePhraseHotkeys(phrases)
    await batchPhraseShortcuts(async () => {})
    expect(registrations()).toBe(0)
    await registerAllPhraseShortcuts()
    await registerAllPhraseShortcuts()
    expect(registrations()).toBe(2)
  })

  it('a failing batch still registers what it asked for', async () => {
    const phrases = ref([phrase('a', 'Alt+1')])
    const { registerAllPhraseShortcuts, batchPhraseShortcuts } = usePhraseHotkeys(phrases)
    await expect(
      batchPhraseShortcuts(async () => {
        await registerAllPhraseShortcuts()
        throw new Error('service gone')
      }),
    ).rejects.toThrow('service gone')
    expect(registrations()).toBe(1)
  })
})
