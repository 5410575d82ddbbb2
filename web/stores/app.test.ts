import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useAppStore } from './app'
import { refuse, type FakeHost } from './fakeHost.testkit'
import { loggedLabels, setUpStoreTest } from './storeFakes.testkit'

let host: FakeHost
let errors: ReturnType<typeof vi.spyOn>

beforeEach(async () => {
  ;({ host, errors } = await setUpStoreTest())
})

afterEach(() => {
  vi.restoreAllMocks()
})

const loggedTexts = () => loggedLabels(errors)

describe('settings', () => {
  it('fails toggleAIReply with the host refusal and changes nothing', async () => {
    const appStore = useAppStore()
    await expect(appStore.toggleAIReply()).rejects.toThrow('Command selection_start not found')
    expect(appStore.aiReplyEnabled).toBe(false)
    expect(localStorage.getItem('aiReplyEnabled')).toBeNull()
    expect(loggedTexts()).toEqual(['Failed to toggle AI reply:'])
  })

  it('puts always-on-top back when the window refuses it', async () => {
    const store = useAppStore()
    host.commands.set('plugin:window|set_always_on_top', refuse('not allowed'))
    await expect(store.toggleAlwaysOnTop()).rejects.toThrow('not allowed')
    expect(store.alwaysOnTop).toBe(false)
    expect(localStorage.getItem('alwaysOnTop')).toBeNull()
    expect(loggedTexts()).toEqual(['Failed to toggle always on top:'])
  })
})
