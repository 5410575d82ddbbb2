// Quitting while work is in flight: a delivery into a chat window, a GIF
// download and a page's HTTP stream are all running when the last window
// closes. The host must end with exit code 0 and nothing on standard error
// that tells of a crash or, in the sanitizer build, of a memory fault.
//
// Needs DISPLAY with a window manager, xdotool and the test chat window.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:http'
import { existsSync, mkdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { chatBinary, startChat, until } from './support/chat.mjs'

const work = path.join(tmpdir(), `velbrook-shutdown-e2e-${process.pid}`)

let chat
let server
let base
const started = new Set() // paths the server has begun to answer

// Answers 200 and then trickles bytes, never finishing on its own.
function trickle(req, res) {
  started.add(req.url)
  res.writeHead(200, { 'content-type': 'application/octet-stream' })
  const timer = setInterval(() => res.write(Buffer.alloc(512, 7)), 50)
  res.on('close', () => clearInterval(timer))
}

before(async () => {
  assert.ok(existsSync(chatBinary()), `test chat window not built: ${chatBinary()}`)
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  mkdirSync(work, { recursive: true })
  server = createServer(trickle)
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  base = `http://127.0.0.1:${server.address().port}`
  chat = await startChat(work, 'Busy chat')
})

after(async () => {
  await chat?.stop()
  server?.closeAllConnections?.()
  server?.close()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('closing the last window during a delivery, a GIF download and an HTTP stream exits 0 without a fault', async (t) => {
  const host = await startHost()
  t.after(() => host.stop())

  // A delivery of several items takes seconds: a paste, a pause, Return, each in turn.
  const files = [1, 2, 3, 4, 5].map((n) => {
    const file = path.join(work, `part ${n}.txt`)
    writeFileSync(file, `part ${n}`)
    return `file://${file}`
  })
  const from = chat.out.length
  const delivery = host
    .invoke('send_text_to_window', { hwnd: chat.id, text: ['many items', ...files].join('\n') }, { timeoutMs: 30000 })
    .catch((e) => e)
  const gif = host
    .invoke('download_and_copy_gif', { gif_url: `${base}/endless.gif`, gif_title: 'endless', target_hwnd: null })
    .catch((e) => e)
  const fetch = await host.invoke('plugin:http|fetch', { method: 'GET', url: `${base}/stream`, headers: [] })
  assert.equal(fetch.ok, true, fetch.payload)
  const head = await host.invoke('plugin:http|fetch_send', { rid: fetch.value })
  assert.equal(head.value.status, 200, head.payload)
  const chunk = await host.invoke('plugin:http|fetch_read_body', { rid: fetch.value })
  assert.equal(chunk.ok, true, chunk.payload)

  await until(() => chat.out.slice(from).includes('pasted text many items'), 10000, 'the delivery under way')
  await until(() => started.has('/endless.gif'), 10000, 'the GIF download under way')
  assert.ok(started.has('/stream'))

  try {
    await host.invoke('plugin:window|close', {})
  } catch (error) {
    assert.match(String(error?.message ?? error), /DevTools connection closed/)
  }
  assert.equal(await host.waitForExit(30000), 0, host.stderr())
  const stderr = host.stderr()
  for (const fault of [/AddressSanitizer/, /runtime error:/, /LeakSanitizer/, /terminate called/, /Segmentation fault/])
    assert.doesNotMatch(stderr, fault)
  await Promise.all([delivery, gif])
})
