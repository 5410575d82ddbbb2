// Calls on windows that are gone, and key grabs that another X client holds,
// in the real host under Xvfb + openbox: each failing call answers with its
// own error text, and every call that follows on a live chat window succeeds.
//
// Needs DISPLAY with a window manager, xdotool, cc with the Xlib headers (for
// tests/fixtures/x11_shell_helper.c) and the test chat window.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { startHost } from './harness.mjs'
import { switchOffAutoAttach } from './support/host-beside-chat.mjs'
import { activate, chatBinary, startChat } from './support/chat.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const work = path.join(tmpdir(), `velbrook-x11-errors-e2e-${process.pid}`)
const PNG_BASE64 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='
const attachment = path.join(work, 'note.txt')

let host
let live // the chat window every round ends on
let closedId // the id of a chat window that has closed
let helper
const holders = []

// The commands that touch X with a window handle, and what each answers for a
// handle that names no window.
const noWindowRect = { ok: false, value: 'Failed to get window rectangle' }
// A delivery checks first that the handle still names the window it named.
const closedWindow = {
  ok: false,
  value: 'The chat window was closed. Bring the chat window to the front and try again.',
}
const commands = [
  { name: 'get_window_rect', args: {}, gone: noWindowRect },
  { name: 'is_window_active', args: {}, gone: { ok: true, value: false } },
  { name: 'attach_to_window', args: {}, gone: noWindowRect },
  { name: 'send_text_to_window', args: { text: 'sent text' }, gone: closedWindow, delivers: true },
  { name: 'paste_text_to_window', args: { text: 'pasted text' }, gone: closedWindow, delivers: true },
  { name: 'send_image_to_window', args: { base64_image: PNG_BASE64 }, gone: closedWindow, delivers: true },
  { name: 'paste_image_to_window', args: { base64_image: PNG_BASE64 }, gone: closedWindow, delivers: true },
  { name: 'send_file_to_window', args: { file_path: attachment }, gone: closedWindow, delivers: true },
  { name: 'paste_file_to_window', args: { file_path: attachment }, gone: closedWindow, delivers: true },
]

// Every command above and get_active_im_window, on the live chat window.
async function everyCallOnTheLiveWindowSucceeds(context) {
  activate(live.id)
  const found = await host.invoke('get_active_im_window')
  assert.deepEqual(found.value, { title: 'Live chat', process_name: 'Telegram.exe', hwnd: live.id }, context)
  for (const { name, args, delivers } of commands) {
    const from = live.out.length
    const reply = await host.invoke(name, { hwnd: live.id, ...args }, { timeoutMs: 20000 })
    assert.equal(reply.ok, true, `${context}: ${name} answered ${reply.payload}`)
    if (name === 'get_window_rect') assert.ok(reply.value.right > reply.value.left, `${context}: ${reply.payload}`)
    if (name === 'is_window_active') assert.equal(reply.value, true, `${context}: ${name}`)
    if (delivers) await live.waitFor(/pasted /, 5000, from)
  }
}

before(async () => {
  assert.ok(existsSync(chatBinary()), `test chat window not built: ${chatBinary()}`)
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  mkdirSync(work, { recursive: true })
  writeFileSync(attachment, 'attached')
  helper = path.join(work, 'x11_shell_helper')
  execFileSync('cc', ['-o', helper, path.join(here, '..', 'fixtures', 'x11_shell_helper.c'), '-lX11'])

  live = await startChat(work, 'Live chat')
  host = await startHost()
  // The page's own docking would raise the main window between a test's steps.
  await switchOffAutoAttach(host)
  // Closed last: the X server gives a closed client's ids to the next client
  // that connects, and no client that makes windows connects after it.
  const closing = await startChat(work, 'Closing chat')
  closedId = closing.id
  await closing.stop()
})

after(async () => {
  for (const h of holders) h.kill()
  await host?.stop()
  await live?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('calls on a closed window and on 0 fail with their own text; the next calls on a live window succeed', async () => {
  await everyCallOnTheLiveWindowSucceeds('before any failure')
  for (const { name, args, gone } of commands) {
    for (const hwnd of [closedId, 0]) {
      for (let i = 0; i < 3; i++) {
        const reply = await host.invoke(name, { hwnd, ...args }, { timeoutMs: 20000 })
        assert.deepEqual({ ok: reply.ok, value: reply.value }, gone, `${name} on ${hwnd}, call ${i + 1}`)
      }
    }
    await everyCallOnTheLiveWindowSucceeds(`after ${name} on a closed window and on 0`)
  }
})

test('two shortcuts that another X client holds fail with BadAccess and leave window calls unharmed', async () => {
  // Ctrl+Alt (4 | 8) with J and with K, held by clients of their own.
  for (const key of ['j', 'k']) {
    const holder = spawn(helper, ['grab', key, '12'], { stdio: ['ignore', 'pipe', 'inherit'] })
    holders.push(holder)
    await new Promise((resolve, reject) => {
      holder.stdout.on('data', (d) => String(d).includes('grabbed') && resolve())
      holder.on('exit', (code) => reject(new Error(`the grab helper ended with ${code}`)))
    })
  }
  for (const key of ['J', 'K']) {
    const shortcut = `Ctrl+Alt+${key}`
    const reply = await host.invoke('plugin:global-shortcut|register', {
      shortcuts: [shortcut],
      event: `global-shortcut://held-${key}`,
    })
    assert.deepEqual(
      { ok: reply.ok, value: reply.value },
      { ok: false, value: `Failed to register shortcut ${shortcut}: the combination is held by another application` },
    )
  }
  await everyCallOnTheLiveWindowSucceeds('after two refused grabs')
})
