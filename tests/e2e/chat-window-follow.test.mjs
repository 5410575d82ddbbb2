// The docked main window beside a real toolkit's chat window (GTK, under a
// chat program's image name) as a user handles that window through the
// window manager: maximised and restored with the window manager's own
// request, and dragged by its title bar with the pointer. What counts is
// the window manager's stacking order and where the windows stand.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { activate, frameOf, stackingOrder, until, windowsOf } from './support/chat.mjs'
import { startGtkChat } from './support/gtk-chat.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const work = mkdtempSync(path.join(tmpdir(), 'velbrook-follow-e2e-'))
let host
let chat
let main // the main window's X id

before(async () => {
  chat = await startGtkChat(work, 'GTK follow chat')
  host = await startHost()
  main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 10000, 'main window shown')
  await host.waitFor(`typeof window.sendPhraseText === 'function'`)
  activate(chat.id)
  await until(() => frameOf(main).x === frameOf(chat.id).x + frameOf(chat.id).width, 8000, 'attached beside the chat')
  activate(chat.id)
})

after(async () => {
  await host?.stop()
  await chat?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

const wmctrl = (...args) => execFileSync('wmctrl', ['-i', '-r', String(chat.id), ...args])
const aboveChat = () => {
  const order = stackingOrder() // bottom to top
  return order.indexOf(main) > order.indexOf(chat.id) && order.indexOf(chat.id) >= 0
}
const maximised = () =>
  execFileSync('xprop', ['-id', String(chat.id), '_NET_WM_STATE'])
    .toString()
    .includes('MAXIMIZED_HORZ')

// Nothing else is done: no click, no activation; the window manager's
// request alone maximises the chat window in front.
// How soon it comes up is the machine's as much as the program's: the test
// reports it, and holds the program to coming up by itself.
test('a chat window maximised, restored and maximised again never hides the main window', async (t) => {
  for (const round of [1, 2]) {
    wmctrl('-b', 'add,maximized_vert,maximized_horz')
    await until(maximised, 3000, `maximised (${round})`)
    const since = Date.now()
    await until(aboveChat, 3000, `main window above the maximised chat window (${round})`)
    t.diagnostic(`above the maximised chat window ${Date.now() - since} ms after it was seen maximised (${round})`)
    await sleep(5000)
    assert.ok(aboveChat(), `still above after 5 s (${round}): ${stackingOrder()}`)
    // No room beside it: over its left side, clear of the title bar's buttons at its right.
    assert.equal(frameOf(main).x, 0, 'over the chat window at the left edge of the screen')

    wmctrl('-b', 'remove,maximized_vert,maximized_horz')
    await until(() => !maximised(), 3000, `restored (${round})`)
    await until(
      () => frameOf(main).x === frameOf(chat.id).x + frameOf(chat.id).width,
      3000,
      `beside the restored chat window again (${round})`,
    )
  }
})

// The window manager moves its frame while the pointer drags the title bar
// (the client hears of it only at the end).
test('a drag by the title bar is followed while it goes on', async () => {
  wmctrl('-b', 'remove,maximized_vert,maximized_horz')
  await until(() => !maximised(), 3000, 'not maximised')
  activate(chat.id)
  await until(() => frameOf(main).x === frameOf(chat.id).x + frameOf(chat.id).width, 5000, 'docked beside the chat')
  const start = frameOf(chat.id)
  const extents = execFileSync('xprop', ['-id', String(chat.id), '_NET_FRAME_EXTENTS'])
    .toString()
    .match(/=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)/)
  const titleBar = { x: start.x + Math.round(start.width / 2), y: start.y + Math.max(2, Math.round(+extents[3] / 2)) }
  const rect = async (hwnd) => (await host.invoke('get_window_rect', { hwnd })).value
  const samples = []
  let dragging = true
  const sampling = (async () => {
    const began = Date.now()
    while (dragging) {
      const [c, m] = await Promise.all([rect(chat.id), rect(main)])
      samples.push({ at: Date.now() - began, error: Math.abs(m.left - c.right), chatLeft: c.left })
      await sleep(10)
    }
  })()
  const xdotool = (...args) => execFileSync('xdotool', args.map(String))
  xdotool('mousemove', '--sync', titleBar.x, titleBar.y)
  xdotool('mousedown', 1)
  try {
    for (let step = 1; step <= 30; step++) {
      xdotool('mousemove', '--sync', titleBar.x + step * 6, titleBar.y + step * 3)
      await sleep(100)
    }
  } finally {
    xdotool('mouseup', 1)
  }
  dragging = false
  await sampling
  const moved = frameOf(chat.id)
  assert.ok(
    moved.x >= start.x + 150,
    `the drag moved the chat window (${JSON.stringify(start)} to ${JSON.stringify(moved)})`,
  )
  const counted = samples.filter((s) => s.at >= 100)
  const close = counted.filter((s) => s.error <= 2).length
  assert.ok(counted.length >= 30, `${counted.length} samples`)
  assert.ok(
    close >= 0.9 * counted.length,
    `main window at the chat window's edge in ${close} of ${counted.length} samples: ${JSON.stringify(counted.filter((s) => s.error > 2).slice(0, 10))}`,
  )
})
