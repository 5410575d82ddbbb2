import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { installFakeIpc, refusal, refusalWith, type FakeIpc, type HostAnswer } from '../host/fakeIpc.testkit'
import { createTextI18n } from '../i18n/textI18n'
import ToolbarWindow from './ToolbarWindow.vue'

const CLOSE_EVENT = 'selection://close-toolbar'
const ok = (value: unknown = null): HostAnswer => ({ ok: true, value })

let host: FakeIpc
let answers: Record<string, HostAnswer>
let releaseListen: (() => void) | null
let wrapper: VueWrapper | null

// The host: every request is answered from `answers` (null by default);
// the close-event registration waits until the test releases it when asked to.
function installHost({ holdListen = false } = {}) {
  answers = {}
  releaseListen = null
  host = installFakeIpc((name) => {
    const answer = answers[name] ?? ok(name === 'plugin:event|listen' ? 3 : null)
    if (name === 'plugin:event|listen' && holdListen) return new Promise((r) => (releaseListen = () => r(answer)))
    return answer
  })
}

// Mounts the page; `early` hook calls are made by a sibling set up after the
// page's set-up and before its mounting, as a host call between the two would.
function mountToolbar(early: unknown[] = []) {
  const EarlyCaller = defineComponent({
    setup() {
      for (const data of early) window.setToolbarData!(data)
      return () => null
    },
  })
  const Page = defineComponent({ render: () => [h(ToolbarWindow), h(EarlyCaller)] })
  wrapper = mount(Page, { global: { plugins: [createTextI18n('en', 'zh-CN')] } })
  return wrapper
}

const button = (label: string) => wrapper!.findAll('button').find((b) => b.attributes('title') === label)!
const commands = () => host.requests.filter((r) => !r.name.startsWith('plugin:event|'))

beforeEach(() => {
  installHost()
  history.replaceState(null, '', '/toolbar.html')
  delete window.toolbarData
  delete window.setToolbarData
  delete window._toolbarCloseUnlisten
  wrapper = null
})

afterEach(() => {
  wrapper?.unmount()
  vi.restoreAllMocks()
})

describe('toolbar inputs', () => {
  // Each case feeds the inputs in the order the page meets them and reads the
  // result back through Translate's arguments (point + 50).
  it.each([
    {
      name: 'a hook call before mounting',
      before: [{ text: 'early', x: 10, y: 20 }],
      expected: { text: 'early', x: 60, y: 70 },
    },
    {
      name: 'a hook call after mounting',
      after: [{ text: 'late', x: -300, y: -5 }],
      expected: { text: 'late', x: -250, y: 45 },
    },
    {
      name: 'the query over an earlier hook call',
      before: [{ text: 'early', x: 1, y: 1 }],
      query: '?text=from%20query&x=7&y=-8',
      expected: { text: 'from query', x: 57, y: 42 },
    },
    {
      name: 'toolbarData over the query',
      query: '?text=from%20query&x=7&y=8',
      global: { text: 'global', x: 100, y: 200 },
      expected: { text: 'global', x: 150, y: 250 },
    },
    {
      name: 'a later hook call over every mount input',
      query: '?text=q',
      global: { text: 'g', x: 1, y: 1 },
      after: [{ text: 'hook', x: 0, y: 0 }],
      expected: { text: 'hook', x: 50, y: 50 },
    },
    {
      name: 'a hook call without an argument changes nothing',
      before: [{ text: 'kept', x: 5, y: 6 }],
      after: [undefined],
      expected: { text: 'kept', x: 55, y: 56 },
    },
    {
      name: 'missing coordinates count as 0',
      after: [{ text: 'no point' }],
      expected: { text: 'no point', x: 50, y: 50 },
    },
    {
      name: 'query coordinates missing or unreadable count as 0',
      query: '?text=abc&y=zz',
      expected: { text: 'abc', x: 50, y: 50 },
    },
    {
      name: 'a query with an empty text is ignored',
      before: [{ text: 'hooked', x: 2, y: 3 }],
      query: '?text=&x=9&y=9',
      expected: { text: 'hooked', x: 52, y: 53 },
    },
  ])('$name', async ({ before = [], query = '', global, after = [], expected }) => {
    history.replaceState(null, '', `/toolbar.html${query}`)
    if (global) window.toolbarData = global
    mountToolbar(before)
    await flushPromises()
    for (const data of after) window.setToolbarData!(data)
    await button('Translate').trigger('click')
    await flushPromises()
    expect(commands()[0]).toEqual({ name: 'create_translation_window', args: { ...expected, mode: 'translate' } })
  })
})

describe('toolbar buttons', () => {
  const point = { text: 'Hello "world"\n</b>', x: 400, y: -20 }

  it.each([
    {
      label: 'AI Reply',
      request: { name: 'create_translation_window', args: { x: 450, y: 30, text: point.text, mode: 'ai-reply' } },
      failureLine: 'Failed to create AI reply window:',
    },
    {
      label: 'Translate',
      request: { name: 'create_translation_window', args: { x: 450, y: 30, text: point.text, mode: 'translate' } },
      failureLine: 'Failed to create translation window:',
    },
    {
      label: 'Copy',
      request: { name: 'copy_to_clipboard', args: { text: point.text } },
      failureLine: 'Failed to copy text:',
    },
  ])(
    '$label runs its command, then closes the toolbar; a failure keeps it open',
    async ({ label, request, failureLine }) => {
      mountToolbar([point])
      await flushPromises()
      await button(label).trigger('click')
      await flushPromises()
      expect(commands()).toEqual([request, { name: 'plugin:window|close', args: {} }])

      // The same click with the command refused: no close, one console line.
      host.requests.length = 0
      const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
      answers[request.name] = refusal('Failed to create translation window: boom')
      await button(label).trigger('click')
      await flushPromises()
      expect(commands()).toEqual([request])
      expect(logged.mock.calls).toEqual([[failureLine, refusalWith('Failed to create translation window: boom')]])
    },
  )

  it('logs a refused close under the button and stays', async () => {
    mountToolbar([point])
    await flushPromises()
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    answers['plugin:window|close'] = refusal('window not found: toolbar')
    await button('Copy').trigger('click')
    await flushPromises()
    expect(logged.mock.calls).toEqual([['Failed to copy text:', refusalWith('window not found: toolbar')]])
  })

  it.each(['AI Reply', 'Translate', 'Copy'])('%s does nothing while the text is empty', async (label) => {
    mountToolbar([{ text: '', x: 5, y: 5 }])
    await flushPromises()
    await button(label).trigger('click')
    await flushPromises()
    expect(commands()).toEqual([])
  })

  it('labels every button in the page language, also as its tooltip', () => {
    wrapper = mount(ToolbarWindow, { global: { plugins: [createTextI18n('zh-CN', 'zh-CN')] } })
    expect(wrapper.findAll('button').map((b) => [b.text(), b.attributes('title')])).toEqual([
      ['AI回复', 'AI回复'],
      ['翻译', '翻译'],
      ['复制', '复制'],
    ])
  })
})

describe('toolbar close event', () => {
  it('closes the toolbar only once the registration is complete', async () => {
    installHost({ holdListen: true })
    mountToolbar([selection()])
    await flushPromises()
    host.pushEvent(CLOSE_EVENT, null) // the host has not confirmed the registration yet
    await flushPromises()
    expect(commands()).toEqual([])
    expect(window._toolbarCloseUnlisten).toBeUndefined()

    releaseListen!()
    await flushPromises()
    expect(window._toolbarCloseUnlisten).toBeTypeOf('function')
    host.pushEvent(CLOSE_EVENT, { ignored: true })
    await flushPromises()
    expect(commands()).toEqual([{ name: 'plugin:window|close', args: {} }])
  })

  it('closes on Escape, and on no other key', async () => {
    mountToolbar([selection()])
    await flushPromises()
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await flushPromises()
    expect(commands()).toEqual([{ name: 'plugin:window|close', args: {} }])
  })

  it('logs a refused close', async () => {
    mountToolbar([selection()])
    await flushPromises()
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    answers['plugin:window|close'] = refusal('window not found: toolbar')
    host.pushEvent(CLOSE_EVENT, null)
    await flushPromises()
    expect(logged.mock.calls).toEqual([['Failed to close toolbar window:', refusalWith('window not found: toolbar')]])
  })

  it.each([
    { name: 'after the registration', release: 'before unmounting' },
    { name: 'while the registration is on its way', release: 'after unmounting' },
  ])('unmounting ends the registration $name', async ({ release }) => {
    installHost({ holdListen: true })
    mountToolbar()
    await flushPromises()
    if (release === 'before unmounting') releaseListen!()
    await flushPromises()
    wrapper!.unmount()
    wrapper = null
    if (release === 'after unmounting') releaseListen!()
    await flushPromises()
    expect(window._toolbarCloseUnlisten).toBeUndefined()
    expect(host.requests.filter((r) => r.name === 'plugin:event|unlisten')).toEqual([
      { name: 'plugin:event|unlisten', args: { event: CLOSE_EVENT, id: 3 } },
    ])
    host.pushEvent(CLOSE_EVENT, null)
    await flushPromises()
    expect(commands()).toEqual([])
  })
})

function selection() {
  return { text: 'selected', x: 1, y: 2 }
}
