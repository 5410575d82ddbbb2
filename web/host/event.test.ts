import { beforeEach, describe, expect, it } from 'vitest'
import { emit, emitTo, listen, once } from './event'
import { installFakeIpc, type FakeIpc } from './fakeIpc.testkit'

let host: FakeIpc
let release: () => void

beforeEach(() => {
  let nextId = 7
  // listen is answered only when the test releases it, to see what arrives before.
  host = installFakeIpc(
    (name) =>
      new Promise((resolve) => {
        const answer = { ok: true, value: name === 'plugin:event|listen' ? nextId++ : null }
        if (name === 'plugin:event|listen') release = () => resolve(answer)
        else resolve(answer)
      }),
  )
})

const settle = () => new Promise((r) => setTimeout(r, 0))

describe('listen', () => {
  it('delivers events only after the host accepted the registration, until unlisten', async () => {
    const seen: unknown[] = []
    const registering = listen<{ n: number }>('selection://close-toolbar', (e) => seen.push([e.event, e.id, e.payload]))
    await settle()
    host.pushEvent('selection://close-toolbar', { n: 0 }) // before the registration is complete
    release()
    const unlisten = await registering
    host.pushEvent('selection://close-toolbar', { n: 1 })
    host.pushEvent('other', { n: 2 })
    unlisten()
    host.pushEvent('selection://close-toolbar', { n: 3 })
    await settle()
    expect(seen).toEqual([['selection://close-toolbar', 7, { n: 1 }]])
    expect(host.requests.map((r) => [r.name, r.args])).toEqual([
      ['plugin:event|listen', { event: 'selection://close-toolbar' }],
      ['plugin:event|unlisten', { event: 'selection://close-toolbar', id: 7 }],
    ])
  })

  it('once hears one event', async () => {
    const seen: unknown[] = []
    const registering = once('auth-success', (e) => seen.push(e.payload))
    await settle()
    release()
    await registering
    host.pushEvent('auth-success', 1)
    host.pushEvent('auth-success', 2)
    expect(seen).toEqual([1])
  })
})

describe('emit', () => {
  it('sends to every window or to one', async () => {
    await emit('a', { x: 1 })
    await emitTo('toolbar', 'b')
    expect(host.requests).toEqual([
      { name: 'plugin:event|emit', args: { event: 'a', payload: { x: 1 } } },
      { name: 'plugin:event|emit_to', args: { target: 'toolbar', event: 'b', payload: null } },
    ])
  })
})
