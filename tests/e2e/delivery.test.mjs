// Chat-window targeting and delivery end to end: the real host, a test chat
// window named Telegram.exe, calls made from the main page through the bridge.
// Needs DISPLAY with a window manager (scripts/test provides it), xdotool, and
// the test chat window built beside the host (tests/fixtures/delivery).
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { createHash } from 'node:crypto'
import { createServer } from 'node:http'
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { switchOffAutoAttach } from './support/host-beside-chat.mjs'
import { activate, activeWindow, chatBinary, startChat as startChatIn, until } from './support/chat.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// A 1 x 1 PNG.
const PNG_BASE64 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=='

const work = path.join(tmpdir(), `velbrook-delivery-e2e-${process.pid}`)
let host
let chat // the chat window we send into
let gifServer
let gifHits = 0

const startChat = (title, options) => startChatIn(work, title, options)

before(async () => {
  assert.ok(existsSync(chatBinary()), `test chat window not built: ${chatBinary()}`)
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  mkdirSync(path.join(work, 'bin'), { recursive: true })
  // A stand-in for the desktop's opener that records its arguments.
  const opener = path.join(work, 'bin', 'xdg-open')
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$@" > '${path.join(work, 'opened')}'\n`)
  chmodSync(opener, 0o755)

  gifServer = createServer((req, res) => {
    gifHits++
    if (req.url === '/cat.gif') res.end(Buffer.from('GIF89a-e2e-animation'))
    else res.writeHead(404).end('missing')
  })
  await new Promise((r) => gifServer.listen(0, '127.0.0.1', r))

  chat = await startChat('Test chat')
  host = await startHost({
    // No session bus: show_item_in_folder falls back to the opener on PATH.
    env: { PATH: `${path.join(work, 'bin')}:${process.env.PATH}`, DBUS_SESSION_BUS_ADDRESS: 'disabled:' },
  })
  // The page's own docking would raise the main window between a test's steps.
  await switchOffAutoAttach(host)
})

after(async () => {
  await host?.stop()
  await chat?.stop()
  gifServer?.close()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('get_active_im_window recognises the chat window and refuses the host', async () => {
  activate(chat.id)
  const found = await host.invoke('get_active_im_window')
  assert.deepEqual(found.value, { title: 'Test chat', process_name: 'Telegram.exe', hwnd: chat.id })
  const listed = await host.invoke('get_social_apps')
  assert.ok(listed.value.some((w) => w.hwnd === chat.id && w.process_name === 'Telegram.exe'))
  assert.equal((await host.invoke('is_window_active', { hwnd: chat.id })).value, true)

  assert.equal((await host.invoke('get_attach_to_browser')).value, false)
  assert.equal((await host.invoke('set_attach_to_browser', { include_browsers: true })).ok, true)
  assert.equal((await host.invoke('get_attach_to_browser')).value, true)
  await host.invoke('set_attach_to_browser', { include_browsers: false })
  assert.match(host.stdout(), /Browser attachment setting updated: include_browsers = true\n/)

  // The host's own main window in front.
  const attached = await host.invoke('attach_to_window', { hwnd: chat.id })
  assert.equal(attached.ok, true, attached.payload)
  await sleep(200)
  const own = await host.invoke('get_active_im_window')
  assert.deepEqual(own, {
    ok: false,
    value: 'Active window is not an IM application or supported browser',
    code: 'not_chat_window',
    payload: '{"code":"not_chat_window","message":"Active window is not an IM application or supported browser"}',
  })
})

test("docking puts the main window at the chat window's top-right corner and detaching centres it", async () => {
  const chatRect = (await host.invoke('get_window_rect', { hwnd: chat.id })).value
  await host.invoke('attach_to_window', { hwnd: chat.id })
  await sleep(300)
  const main = activeWindow()
  assert.equal((await host.invoke('is_window_active', { hwnd: main })).value, true)
  let rect = (await host.invoke('get_window_rect', { hwnd: main })).value
  assert.equal(rect.left, chatRect.right)
  assert.equal(rect.top, chatRect.top)
  assert.match(
    host.stdout(),
    new RegExp(`Successfully attached to window: ${chat.id} at position \\(${chatRect.right}, ${chatRect.top}\\)`),
  )

  const width = rect.right - rect.left
  assert.equal((await host.invoke('set_current_window_position', { x: 700, y: 40, width: 0, height: 650 })).ok, true)
  await sleep(300)
  rect = (await host.invoke('get_window_rect', { hwnd: main })).value
  assert.deepEqual(rect, { left: 700, top: 40, right: 700 + width, bottom: 690 })

  assert.equal((await host.invoke('detach_from_window')).ok, true)
  await sleep(300)
  rect = (await host.invoke('get_window_rect', { hwnd: main })).value
  assert.equal(rect.left, Math.trunc((1280 - width) / 2))
  assert.equal(rect.top, Math.trunc((900 - 650) / 2))
  assert.match(host.stdout(), /Detached from window and centered\n/)

  const gone = await host.invoke('attach_to_window', { hwnd: 0x7ffffff0 })
  assert.equal(gone.value, 'Failed to get window rectangle')
})

test('send_text_to_window delivers the message, an image and a file, each with Return', async () => {
  const png = path.join(work, 'photo.png')
  writeFileSync(png, Buffer.from(PNG_BASE64, 'base64'))
  const doc = path.join(work, 'notes file.txt')
  writeFileSync(doc, 'notes')
  const from = chat.out.length
  const reply = await host.invoke(
    'send_text_to_window',
    { hwnd: chat.id, text: `Hello from the e2e test\r\n\r\nfile://${png}\r\nfile://${doc}` },
    { timeoutMs: 20000 },
  )
  assert.deepEqual(reply, { ok: true, value: null, payload: 'null' })
  await chat.waitFor(/sent \n.*\n?sent \n/s, 3000, from)
  const lines = chat.out.slice(from).replace(/\n$/, '').split('\n')
  assert.equal(lines[0], 'pasted text Hello from the e2e test')
  assert.equal(lines[1], 'sent Hello from the e2e test')
  assert.match(lines[2], /^pasted image image\/png \d+$/)
  assert.equal(lines[3], 'sent ')
  assert.equal(lines[4], `pasted file ${doc}`)
  assert.equal(lines[5], 'sent ')
  const out = host.stdout()
  assert.match(out, /text_content: Hello from the e2e test\n/)
  assert.ok(out.includes(`file_paths: ["${png}", "${doc}"]\n`))
  assert.ok(out.includes(`Successfully sent text 'Hello from the e2e test' to window: ${chat.id}\n`))
  assert.ok(out.includes(`Successfully set image file to clipboard: ${png}\n`))
  assert.ok(out.includes(`Successfully sent file '${doc}' to window: ${chat.id}\n`))
})

test('a Shift still held by the user does not turn Return into Shift+Return', async () => {
  const from = chat.out.length
  execFileSync('xdotool', ['keydown', 'Shift_L'])
  try {
    const reply = await host.invoke('send_text_to_window', { hwnd: chat.id, text: 'shifted' })
    assert.equal(reply.ok, true, reply.payload)
  } finally {
    execFileSync('xdotool', ['keyup', 'Shift_L'])
  }
  await chat.waitFor(/sent shifted\n/, 3000, from)
  assert.ok(!chat.out.slice(from).includes('newline'))
})

test('paste_text_to_window pastes without Return', async () => {
  const from = chat.out.length
  assert.equal((await host.invoke('paste_text_to_window', { hwnd: chat.id, text: 'only pasted' })).ok, true)
  await chat.waitFor(/pasted text only pasted\n/, 3000, from)
  await sleep(400)
  assert.ok(!chat.out.slice(from).includes('sent'), chat.out.slice(from))
  assert.ok(host.stdout().includes(`Successfully pasted text 'only pasted' to window: ${chat.id}\n`))
  execFileSync('xdotool', ['key', 'Return']) // empties the field for the next tests
  await chat.waitFor(/sent only pasted\n/, 3000, from)
})

test('a closed window fails with the closed-window text and receives nothing', async () => {
  const closed = await startChat('Closed chat')
  await closed.stop()
  activate(chat.id)
  const from = chat.out.length
  const reply = await host.invoke('send_text_to_window', { hwnd: closed.id, text: 'must not arrive' })
  assert.deepEqual(reply.value, 'The chat window was closed. Bring the chat window to the front and try again.')
  await sleep(400)
  assert.equal(chat.out.slice(from), '')
  assert.ok(!host.stdout().includes("Successfully sent text 'must not arrive'"))
})

// A window that asks for the clipboard only long after Ctrl+V has, when the
// bound passes with the host still owning the clipboard, not taken the text:
// no Return goes to it (it would send an empty line, and the text would run
// into the next message), and the send is refused as not taken. The text
// arrives in its field later, unsent.
test('a window that does not fetch the paste within the bound gets no Return, and the send says so', async () => {
  const late = await startChat('Late chat', { pasteDelayMs: 4000 })
  try {
    // Found in front first, as the page finds a chat window: the X server may
    // have given it the id of the window the test before closed.
    activate(late.id)
    await until(
      async () => (await host.invoke('get_active_im_window')).value?.hwnd === late.id,
      5000,
      'late chat found in front',
    )
    const from = late.out.length
    const reply = await host.invoke('send_text_to_window', { hwnd: late.id, text: 'late one' })
    assert.deepEqual(
      [reply.ok, reply.code, reply.value],
      [false, 'not_taken', 'The chat window did not take the text. Press Enter in the chat window to send it.'],
    )
    await late.waitFor(/pasted text late one\n/, 10000, from)
    assert.equal(late.out.slice(from), 'pasted text late one\n')
    assert.match(host.stdout() + host.stderr(), new RegExp(`window ${late.id} did not fetch the pasted content`))
  } finally {
    await late.stop()
  }
})

test('download_and_copy_gif downloads once, reuses the cache and sends the file', async () => {
  const url = `http://127.0.0.1:${gifServer.address().port}/cat.gif`
  const name = `${createHash('sha256').update(url).digest('hex').slice(0, 16)}.gif`
  const cached = path.join(host.home, '.local', 'share', 'tw.kestrune.velbrook', name)
  for (const round of [1, 2]) {
    const from = chat.out.length
    const reply = await host.invoke('download_and_copy_gif', { gif_url: url, gif_title: 'cat', target_hwnd: chat.id })
    assert.equal(reply.ok, true, reply.payload)
    await chat.waitFor(new RegExp(`pasted file ${cached}\nsent \n`), 3000, from)
    assert.equal(gifHits, 1, `round ${round}`)
  }
  assert.equal(readFileSync(cached, 'utf8'), 'GIF89a-e2e-animation')
  const out = host.stdout()
  assert.ok(out.includes(`Successfully downloaded GIF: ${name}\n`))
  assert.ok(out.includes(`File already exists, skipping download: ${name}\n`))
  assert.ok(out.includes(`target_hwnd: Some(${chat.id})\nSuccessfully sent GIF to window: ${chat.id}\n`))

  const missingUrl = `http://127.0.0.1:${gifServer.address().port}/missing.gif`
  const missing = await host.invoke('download_and_copy_gif', { gif_url: missingUrl, gif_title: 'x', target_hwnd: null })
  assert.equal(missing.value, 'Failed to download GIF: HTTP 404 Not Found')
  assert.deepEqual(
    readdirSync(path.dirname(cached)).filter((f) => f.endsWith('.gif') || f.endsWith('.jpg') || f.includes('.part')),
    [name],
  )
  const local = await host.invoke('download_and_copy_gif', { gif_url: 'file:///etc/hostname', gif_title: 'x' })
  assert.match(local.value, /^Failed to download GIF: /)
})

test('show_item_in_folder and get_image_base64 through the bridge', async () => {
  const file = path.join(work, 'my folder', 'file name.txt')
  const opened = await host.invoke('show_item_in_folder', { file_path: file })
  assert.deepEqual(opened, { ok: true, value: null, payload: 'null' })
  const record = path.join(work, 'opened')
  for (let i = 0; i < 100 && !existsSync(record); i++) await sleep(20)
  assert.equal(readFileSync(record, 'utf8'), `${path.join(work, 'my folder')}\n`)

  const png = path.join(work, 'preview.PNG')
  writeFileSync(png, Buffer.from(PNG_BASE64, 'base64'))
  assert.equal((await host.invoke('get_image_base64', { file_path: png })).value, `data:image/png;base64,${PNG_BASE64}`)
  const tiff = path.join(work, 'scan.tiff')
  writeFileSync(tiff, 'II*')
  assert.equal(
    (await host.invoke('get_image_base64', { file_path: tiff })).value,
    'File is not a supported image format',
  )
  const nowhere = path.join(work, 'nowhere.png')
  assert.equal((await host.invoke('get_image_base64', { file_path: nowhere })).value, `File does not exist: ${nowhere}`)
})
