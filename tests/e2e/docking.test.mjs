// The main window follows the chat window in front: the store's own poll and
// tracking in the real program, with the test chat window as Telegram.exe.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import {
  activate,
  activeWindow,
  frameOf,
  moveWindow,
  resizeWindow,
  startChat,
  until,
  windowsOf,
} from './support/chat.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const work = mkdtempSync(path.join(tmpdir(), 'velbrook-docking-e2e-'))
let host
let chat
let main // the main window's X id

// Docked: the main window's left edge on the chat window's right edge, same top and height.
const dockedTo = (chatFrame, mainFrame) =>
  mainFrame.x === chatFrame.x + chatFrame.width && mainFrame.y === chatFrame.y && mainFrame.height === chatFrame.height

async function waitDocked(ms = 4000) {
  try {
    return await until(() => dockedTo(frameOf(chat.id), frameOf(main)) && frameOf(main), ms, 'docked')
  } catch {
    throw new Error(
      `main window not docked: chat ${JSON.stringify(frameOf(chat.id))}, main ${JSON.stringify(frameOf(main))}, active ${activeWindow()} (chat ${chat.id}, main ${main})`,
    )
  }
}

before(async () => {
  chat = await startChat(work, 'Docking chat')
  host = await startHost()
  main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 10000, 'main window shown')
  await host.waitFor(`typeof window.sendPhraseText === 'function'`)
})

after(async () => {
  await host?.stop()
  await chat?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

// The first poll that sees the chat window attaches: the main window moves to
// its right edge and is shown and focused. Tracking then docks it whenever
// the chat window is in front again.
async function waitAttached() {
  await until(() => frameOf(main).x === frameOf(chat.id).x + frameOf(chat.id).width, 4000, 'main window attached')
  await until(() => activeWindow() === main, 2000, 'main window focused by the attach')
}

test('docks to the chat window in front and follows its moves and resizes', async () => {
  moveWindow(chat.id, 100, 60)
  resizeWindow(chat.id, 500, 620)
  activate(chat.id)
  await waitAttached()

  activate(chat.id)
  await waitDocked()
  moveWindow(chat.id, 60, 40)
  await waitDocked()
  resizeWindow(chat.id, 420, 700) // the main window is at least 600 high
  const docked = await waitDocked()
  assert.equal(docked.height, frameOf(chat.id).height)
})

test('auto-attach clicked off: stays; clicked on: follows again without a new attach', async () => {
  await host.click('[data-testid=auto-attach-button]')
  assert.equal(
    await host.evaluate(`document.querySelector('[data-testid=auto-attach-button]').getAttribute('aria-pressed')`),
    'false',
  )
  const before = frameOf(main)
  activate(chat.id)
  moveWindow(chat.id, 200, 90)
  await sleep(2500) // past a poll and many tracking ticks
  assert.deepEqual(frameOf(main), before)

  await host.click('[data-testid=auto-attach-button]')
  activate(chat.id)
  moveWindow(chat.id, 150, 70)
  await waitDocked()
  await sleep(2500)
  // A new attach would have shown and focused the main window.
  assert.equal(activeWindow(), chat.id)
})

test('the main window in front does not move', async () => {
  activate(chat.id)
  await waitDocked()
  activate(main)
  const before = frameOf(main)
  moveWindow(chat.id, 40, 120)
  await sleep(2500)
  assert.equal(activeWindow(), main)
  assert.deepEqual(frameOf(main), before)
})

// The screen is 1280 x 900 (Xvfb) without panels: all of it is work area.
const SCREEN = { width: 1280, height: 900 }
const onScreen = (f) => f.x >= 0 && f.y >= 0 && f.x + f.width <= SCREEN.width && f.y + f.height <= SCREEN.height

test('a chat window at the right edge of the screen leaves the main window whole on the screen', async () => {
  activate(chat.id)
  await waitDocked()
  moveWindow(chat.id, 322, 0)
  resizeWindow(chat.id, 640, 850)
  let last
  try {
    // Room on neither side: the main window stands at the screen's left edge, over the chat
    // window's left side, and leaves the right half of its title bar, where the buttons are, free.
    last = await until(
      () => {
        const f = frameOf(main)
        const c = frameOf(chat.id)
        return f.x === 0 && f.y === c.y && onScreen(f) && f.x + f.width < c.x + c.width / 2 && f
      },
      4000,
      'main window at the left edge',
    )
  } catch (error) {
    throw new Error(`${error.message}: chat ${JSON.stringify(frameOf(chat.id))}, main ${JSON.stringify(frameOf(main))}`)
  }
  assert.equal(last.height, frameOf(chat.id).height, 'still as tall as the chat window')

  // A chat window taller than the screen, at its right edge: the main window
  // no taller than the screen, beside the chat window's left edge, where there is room.
  moveWindow(chat.id, 900, 0)
  resizeWindow(chat.id, 380, 1000)
  await until(
    () => onScreen(frameOf(main)) && frameOf(main).x + frameOf(main).width === frameOf(chat.id).x,
    4000,
    `main window on the screen left of a tall chat window (main ${JSON.stringify(frameOf(main))})`,
  )
})
