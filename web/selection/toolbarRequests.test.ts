import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { installFakeIpc, refusal, refusalWith, type FakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'
import { CREATE_TOOLBAR_EVENT, listenForToolbarRequests } from './toolbarRequests'

let host: FakeIpc
let answer: HostAnswer
let enabled: boolean
let unlisten: (() => void) | null = null

beforeEach(() => {
  answer = { ok: true, value: 'toolbar' }
  enabled = true
  host = installFakeIpc((name) => (name === 'plugin:event|listen' ? { ok: true, value: 1 } : answer))
  vi.spyOn(console, 'log').mockImplementation(() => {})
})

afterEach(() => {
  unlisten?.()
  unlisten = null
  vi.restoreAllMocks()
})

async function listening(aiReplyEnabled: () => boolean) {
  unlisten = await listenForToolbarRequests(aiReplyEnabled)
}

const toolbarCalls = () => host.requests.filter((r) => r.name === 'create_toolbar_window').map((r) => r.args)

describe('create-toolbar event', () => {
  it.each([
    { name: 'a full payload', payload: { x: 10, y: -20, text: 'hi' }, calls: [{ x: 10, y: -20, text: 'hi' }] },
    { name: 'a payload without a point', payload: { text: 'hi' }, calls: [{ x: 0, y: 0, text: 'hi' }] },
    { name: 'an empty text', payload: { x: 1, y: 1, text: '' }, calls: [] },
    { name: 'no text', payload: { x: 1, y: 1 }, calls: [] },
    { name: 'a text that is not a string', payload: { text: 42 }, calls: [] },
    { name: 'no payload', payload: null, calls: [] },
    { name: 'the switch off', payload: { x: 1, y: 2, text: 'hi' }, off: true, calls: [] },
  ])('$name', async ({ payload, off, calls }) => {
    enabled = !off
    await listening(() => enabled)
    host.pushEvent(CREATE_TOOLBAR_EVENT, payload)
    await flushPromises()
    expect(toolbarCalls()).toEqual(calls)
    expect(console.log).toHaveBeenCalledWith('Create toolbar event received:', payload)
  })

  it('reads the switch when the event arrives', async () => {
    enabled = false
    await listening(() => enabled)
    host.pushEvent(CREATE_TOOLBAR_EVENT, { text: 'first' })
    enabled = true
    host.pushEvent(CREATE_TOOLBAR_EVENT, { text: 'second' })
    await flushPromises()
    expect(toolbarCalls()).toEqual([{ x: 0, y: 0, text: 'second' }])
  })

  it('logs a refused command and nothing else', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    answer = refusal('invalid args `x` for command `create_toolbar_window`: not an integer')
    await listening(() => true)
    host.pushEvent(CREATE_TOOLBAR_EVENT, { x: 1.5, y: 0, text: 'hi' })
    await flushPromises()
    expect(toolbarCalls()).toEqual([{ x: 1.5, y: 0, text: 'hi' }])
    expect(logged.mock.calls).toEqual([
      [
        'Failed to create toolbar window:',
        refusalWith('invalid args `x` for command `create_toolbar_window`: not an integer'),
      ],
    ])
  })
})
