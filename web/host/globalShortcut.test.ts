import { describe, expect, it } from 'vitest'
import { installFakeIpc, refusal } from './fakeIpc.testkit'
import { isRegistered, register, unregister, type ShortcutEvent } from './globalShortcut'

describe('globalShortcut', () => {
  it('calls the handler for the press and the release of its own registration only', async () => {
    const ipc = installFakeIpc((name, args) => ({
      ok: true,
      value: name.endsWith('is_registered') ? args.shortcut === 'Ctrl+Shift+S' : null,
    }))
    const first: ShortcutEvent[] = []
    const second: ShortcutEvent[] = []
    await register('Ctrl+Shift+S', (e) => first.push(e))
    await register(['Alt+F2', 'Ctrl+K'], (e) => second.push(e))
    const [a, b] = ipc.requests
    expect(a).toEqual({
      name: 'plugin:global-shortcut|register',
      args: { shortcuts: ['Ctrl+Shift+S'], event: a.args.event },
    })
    expect(b.args.shortcuts).toEqual(['Alt+F2', 'Ctrl+K'])
    expect(a.args.event).not.toBe(b.args.event)

    ipc.pushEvent(a.args.event as string, { shortcut: 'Ctrl+Shift+S', id: 1, state: 'Pressed' })
    ipc.pushEvent(a.args.event as string, { shortcut: 'Ctrl+Shift+S', id: 1, state: 'Released' })
    expect(first.map((e) => e.state)).toEqual(['Pressed', 'Released'])
    expect(second).toEqual([])
    expect(await isRegistered('Ctrl+Shift+S')).toBe(true)

    await unregister('Ctrl+Shift+S')
    expect(ipc.requests.at(-1)).toEqual({
      name: 'plugin:global-shortcut|unregister',
      args: { shortcuts: ['Ctrl+Shift+S'] },
    })
    ipc.pushEvent(a.args.event as string, { shortcut: 'Ctrl+Shift+S', id: 1, state: 'Pressed' })
    expect(first).toHaveLength(2)
  })

  it('rejects with the host error and keeps no handler when the registration fails', async () => {
    const text = 'Failed to register shortcut Ctrl+Q: the combination is held by another application'
    const ipc = installFakeIpc(() => refusal(text))
    const seen: ShortcutEvent[] = []
    await expect(register('Ctrl+Q', (e) => seen.push(e))).rejects.toThrow(text)
    ipc.pushEvent(ipc.requests[0].args.event as string, { shortcut: 'Ctrl+Q', id: 1, state: 'Pressed' })
    expect(seen).toEqual([])
  })
})
