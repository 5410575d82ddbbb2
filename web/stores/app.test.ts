import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useAppStore } from './app'
import { loggedLabels, setUpStoreTest } from './storeFakes.testkit'

let errors: ReturnType<typeof vi.spyOn>

beforeEach(async () => {
  ;({ errors } = await setUpStoreTest())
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
})
