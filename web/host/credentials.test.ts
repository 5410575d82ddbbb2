import { describe, expect, it, vi } from 'vitest'
import { deleteSecret, getSecret, setSecret } from './credentials'
import { installFakeIpc, refusal } from './fakeIpc.testkit'

describe('credentials', () => {
  it('stores, reads and deletes a secret under a name', async () => {
    const store = new Map<string, string>()
    const ipc = installFakeIpc((name, args) => {
      const key = args.name as string
      if (name === 'plugin:credentials|set') store.set(key, args.value as string)
      if (name === 'plugin:credentials|delete') store.delete(key)
      return { ok: true, value: name === 'plugin:credentials|get' ? (store.get(key) ?? null) : null }
    })
    await setSecret('remembered-password', 's3cret')
    expect(await getSecret('remembered-password')).toBe('s3cret')
    await deleteSecret('remembered-password')
    expect(await getSecret('remembered-password')).toBeNull()
    expect(ipc.requests[0]).toEqual({
      name: 'plugin:credentials|set',
      args: { name: 'remembered-password', value: 's3cret' },
    })
  })

  it('rejects with the host error text', async () => {
    installFakeIpc(() => refusal('Failed to read the credential: no secret service'))
    await expect(getSecret('x')).rejects.toThrow('Failed to read the credential: no secret service')
  })

  it('asks nothing while the page is still loading, and asks once its load event has come', async () => {
    const ipc = installFakeIpc(() => ({ ok: true, value: 'token' }))
    const readyState = vi.spyOn(document, 'readyState', 'get').mockReturnValue('loading')
    try {
      const answer = getSecret('refresh_token')
      await new Promise((resolve) => setTimeout(resolve, 0))
      expect(ipc.requests).toEqual([])
      readyState.mockReturnValue('complete')
      window.dispatchEvent(new Event('load'))
      expect(await answer).toBe('token')
      expect(ipc.requests).toEqual([{ name: 'plugin:credentials|get', args: { name: 'refresh_token' } }])
    } finally {
      readyState.mockRestore()
    }
  })
})
