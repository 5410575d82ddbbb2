// The phrase editor and the GIF picker beside the test chat window: an image
// chosen in the host's file dialog, a hotkey recorded in the editor, the
// attachment chips' opening, a GIF sent into the attached window. The page is
// driven by mouse and key input, the file dialog and the global hotkey by
// XTest; what counts is what the chat window prints, what the service stores
// and what the stand-in opener was asked to open.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { makeHome, startHost } from './harness.mjs'
import { signInWithTokens } from './support/sign-in.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'
import { startFakeGifService } from '../fixtures/fake-gif/server.mjs'
import { activate, frameOf, startChat, until, windowsOf } from './support/chat.mjs'
import { answerFileDialog } from './support/file-dialog.mjs'
import { fakeOpener } from './support/recording-opener.mjs'
import { startNewPhrase } from './support/phrase-editor.mjs'
import { pressGlobalKey } from './support/xinput.mjs'
import { exists, rowOf, textOf } from './support/page-expressions.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const work = mkdtempSync(path.join(tmpdir(), 'velbrook-editor-e2e-'))
const PNG = path.join(work, 'cat.png')
const SCRIPT = path.join(work, 'tools', 'run.sh')
const DOCUMENT = path.join(work, 'docs', 'report.pdf')
const home = makeHome()
const opener = fakeOpener(home)
let service
let gifs
let chat
let host
let main
let user

const groupId = () => `${user.id}-g`
const storedWith = (text) =>
  [...service.library.phrases.values()].find((p) => p.group_id === groupId() && p.text === text)
// The chat window's lines from `from` on, sizes left out.
const chatLines = (from) =>
  chat.out
    .slice(from)
    .replace(/\n$/, '')
    .split('\n')
    .map((l) => l.replace(/ \d+$/, ''))

before(async () => {
  mkdirSync(path.dirname(SCRIPT), { recursive: true })
  mkdirSync(path.dirname(DOCUMENT), { recursive: true })
  // A 1 x 1 PNG, a script and a document.
  writeFileSync(
    PNG,
    Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
      'base64',
    ),
  )
  writeFileSync(SCRIPT, '#!/bin/sh\necho ran\n')
  writeFileSync(DOCUMENT, '%PDF-1.4\n')
  service = await startFakeService()
  gifs = await startFakeGifService({ total: 45 })
  chat = await startChat(work, 'Editor chat')

  const account = service.signIn({ email: 'editor-1@example.test', display_name: 'Editor User' })
  user = account.user
  service.library.seed(user.id, {
    groups: [{ id: groupId(), name: 'Greetings', sort_order: 1 }],
    phrases: [
      {
        id: `${user.id}-files`,
        group_id: groupId(),
        sort_order: 1,
        text: `Files\nfile://${SCRIPT}\nfile://${DOCUMENT}`,
      },
    ],
  })
  host = await startHost({
    home,
    fakeService: service,
    settings: { gif_service_url: gifs.baseUrl },
    env: { PATH: `${opener.bin}:${process.env.PATH}` },
  })
  main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 15000, 'main window shown')
  await signInWithTokens(host, account)
  await host.waitFor(exists(rowOf(`${user.id}-files`)), { timeoutMs: 20000 })
})

after(async () => {
  await host?.stop()
  await chat?.stop()
  await gifs?.stop()
  await service?.stop()
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

// The chat window comes to the front; the page attaches to it and docks the
// main window at its right edge.
async function attach() {
  activate(chat.id)
  await until(
    () => frameOf(main).x === frameOf(chat.id).x + frameOf(chat.id).width,
    6000,
    'attached to the chat window',
  )
}

// Saves the editor's phrase; resolves with the record the service stored.
async function save(text) {
  await host.click('[data-testid=phrase-modal] button[type=submit]')
  await host.waitFor(`!${exists('[data-testid=phrase-modal]')}`, { timeoutMs: 10000 })
  const stored = await until(() => storedWith(text), 5000, `the phrase ${JSON.stringify(text)} on the service`)
  await host.waitFor(exists(rowOf(stored.id)), { timeoutMs: 10000 })
  return stored
}

test('an image chosen in the file dialog is saved and delivered after the message', async () => {
  await startNewPhrase(host, 'Greetings', 'Picture follows')
  await host.click('[data-testid=insert-image]')
  await answerFileDialog(host, main, PNG)
  await host.waitFor(`${textOf('[data-testid=editor-chip-name]')} === 'cat.png'`, { timeoutMs: 5000 })
  const stored = await save(`Picture follows\nfile://${PNG}`)

  await attach()
  const from = chat.out.length
  await host.dblclick(`${rowOf(stored.id)} [data-testid=text]`)
  await chat.waitFor(/pasted image image\/png \d+\nsent \n/, 8000, from)
  assert.deepEqual(chatLines(from), [
    'pasted text Picture follows',
    'sent Picture follows',
    'pasted image image/png',
    'sent ',
  ])
})

test('a picture that is no image any more fails its delivery, and the log line names the cause', async () => {
  const stored = storedWith(`Picture follows\nfile://${PNG}`)
  assert.ok(stored, 'the phrase of the test before')
  const picture = readFileSync(PNG)
  writeFileSync(PNG, 'just text now')
  try {
    await attach()
    const from = chat.out.length
    await host.dblclick(`${rowOf(stored.id)} [data-testid=text]`)
    const log = path.join(home, '.local', 'share', 'tw.kestrune.velbrook', 'logs', 'velbrook.log')
    const refusal = 'Failed to set clipboard image from file: The image format could not be determined'
    const failures = () =>
      readFileSync(log, 'utf8')
        .split('\n')
        .filter((line) => line.includes('Failed'))
    // The page's line and the host's, each with the cause.
    const logged = () =>
      failures().some((line) => line.endsWith(`[webview] Failed to send text: ${refusal}`)) &&
      failures().some((line) => line.endsWith(`Command send_text_to_window refused: ${refusal}`))
    await until(logged, 8000, 'the log lines with their cause').catch((error) => {
      throw new Error(`${error.message}; the log's failure lines: ${JSON.stringify(failures())}`)
    })
    assert.ok(!chat.out.slice(from).includes('pasted image'), 'no image reaches the chat window')
  } finally {
    writeFileSync(PNG, picture)
  }
})

test('a hotkey recorded in the editor sends its phrase when pressed anywhere', async () => {
  await startNewPhrase(host, 'Greetings', 'Sent by its hotkey')
  await host.click('[data-testid=hotkey]')
  await host.press('Ctrl+Alt+7')
  await host.waitFor(`document.querySelector('[data-testid=hotkey]').value === 'Ctrl+Alt+7'`, { timeoutMs: 5000 })
  const stored = await save('Sent by its hotkey')
  assert.equal(stored.hotkey, 'Ctrl+Alt+7')
  // The page grabs the saved hotkey at the X server a moment after the save.
  const grabbed = async () =>
    (await host.invoke('plugin:global-shortcut|is_registered', { shortcut: 'Ctrl+Alt+7' })).value
  await until(grabbed, 5000, 'the hotkey grabbed')

  await attach()
  const from = chat.out.length
  await pressGlobalKey('Ctrl+Alt+7')
  await chat.waitFor(/sent Sent by its hotkey\n/, 8000, from)
  await sleep(500)
  assert.deepEqual(chatLines(from), ['pasted text Sent by its hotkey', 'sent Sent by its hotkey'])
})

test("a script's chip shows its folder, a document's chip opens the document", async () => {
  await host.rightClick(`${rowOf(`${user.id}-files`)} [data-testid=text]`)
  await host.click('[data-menu-entry=edit]')
  await host.waitFor(`document.querySelectorAll('[data-testid=editor-chip-name]').length === 2`, { timeoutMs: 10000 })
  const chip = (n) => `[data-testid=editor-chip]:nth-of-type(${n}) [data-testid=editor-chip-name]`
  assert.equal(await host.evaluate(textOf(chip(1))), 'run.sh')
  await host.click(chip(1))
  await until(() => opener.opened().includes(path.dirname(SCRIPT)), 10000, 'the folder shown')
  await host.click(chip(2))
  await until(() => opener.opened().split('\n').length > 2, 10000, 'the document opened')
  assert.deepEqual(opener.opened().split('\n').filter(Boolean), [path.dirname(SCRIPT), `file://${DOCUMENT}`])
  await host.click('[data-testid=phrase-modal] [data-testid=cancel]')
  await host.waitFor(`!${exists('[data-testid=phrase-modal]')}`)
})

test('a GIF picked with a chat window attached is sent into it', async () => {
  await attach()
  await host.click('[data-testid=giphy]')
  await host.waitFor(`document.querySelectorAll('[data-testid=gif-tile]').length === 20`, { timeoutMs: 15000 })
  const from = chat.out.length
  await host.click('[data-testid=gif-tile]')
  await chat.waitFor(/pasted file \S+\.gif\nsent \n/, 10000, from)
  assert.equal(gifs.fileRequests('trend-0'), 1)
  await host.waitFor(`${textOf('[data-testid=toast-message]')} === 'GIF sent to Editor chat'`, { timeoutMs: 5000 })
  await host.click('[data-testid=giphy-close]')
})
