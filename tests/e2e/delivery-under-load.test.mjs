// Deliveries into a real toolkit's chat window (GTK, under a chat program's
// image name) while every core is busy: the chat window prints every change
// of its entry line and every Return, so an empty line sent or a phrase run
// into the next one shows. The busy loops are this test's own and end with it.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { switchOffAutoAttach } from './support/host-beside-chat.mjs'
import { activate, until } from './support/chat.mjs'
import { startBusyLoops, startGtkChat } from './support/gtk-chat.mjs'

const work = mkdtempSync(path.join(tmpdir(), 'velbrook-load-e2e-'))
let host
let chat

before(async () => {
  chat = await startGtkChat(work, 'GTK load chat')
  host = await startHost()
  // The page's own docking would raise the main window between deliveries.
  await switchOffAutoAttach(host)
  activate(chat.id)
  await until(async () => (await host.invoke('get_active_im_window')).value?.hwnd === chat.id, 5000, 'chat found')
})

after(async () => {
  await host?.stop()
  await chat?.stop()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

test('200 deliveries under busy loops on every core: each text sent whole, on its own, none empty', async () => {
  const texts = Array.from({ length: 200 }, (_, i) => `Phrase ${i + 1} of the run, col1 col2 end`)
  const busy = startBusyLoops()
  try {
    for (const text of texts) {
      const reply = await host.invoke('send_text_to_window', { hwnd: chat.id, text }, { timeoutMs: 30000 })
      assert.equal(reply.ok, true, `${text}: ${reply.payload}`)
    }
  } finally {
    await busy.stop()
  }
  await chat.waitFor(new RegExp(`sent ${texts.at(-1)}\\n`), 10000)
  assert.deepEqual(chat.lines('sent '), texts)
})
