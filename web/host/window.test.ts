import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeIpc, refusal, type FakeIpc } from './fakeIpc.testkit'
import { currentWindowLabel, enableDragRegions, getCurrentWindow } from './window'

let host: FakeIpc
let disable: () => void

beforeEach(() => {
  host = installFakeIpc(() => refusal('Failed to start dragging: the left mouse button is not pressed'))
  document.body.innerHTML = `
    <header id="bar" data-drag-region><span id="title">Velbrook</span><button id="pin">pin</button></header>
    <div id="off" data-drag-region="false"></div>`
  disable = enableDragRegions()
})

afterEach(() => disable())

const press = (id: string, button = 0) =>
  document.getElementById(id)!.dispatchEvent(new MouseEvent('mousedown', { button, bubbles: true }))

describe('drag regions', () => {
  it('starts dragging only for a left press on the marked element itself', async () => {
    press('bar')
    press('bar', 2)
    press('title')
    press('pin')
    press('off')
    await new Promise((r) => setTimeout(r, 0))
    // One call, and its refusal (a released button) is swallowed, not thrown.
    expect(host.requests).toEqual([{ name: 'plugin:window|start_dragging', args: {} }])
  })

  it('stops when disabled', () => {
    disable()
    press('bar')
    expect(host.requests).toEqual([])
  })
})

describe('current window', () => {
  it.each([
    ['/index.html', 'main'],
    ['/toolbar.html', 'toolbar'],
    ['/translation.html', 'translation'],
  ])('page %s lives in window %s', (page, label) => {
    history.replaceState(null, '', page)
    expect(currentWindowLabel()).toBe(label)
  })

  it('sends operations without naming a window', async () => {
    host = installFakeIpc()
    await getCurrentWindow().setAlwaysOnTop(true)
    await getCurrentWindow().close()
    expect(host.requests).toEqual([
      { name: 'plugin:window|set_always_on_top', args: { value: true } },
      { name: 'plugin:window|close', args: {} },
    ])
  })
})
