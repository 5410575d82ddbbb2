// A host beside a running test chat window, with the main page's own
// auto-attach switched off: that loop raises the main window over a chat
// window that comes to the front, which would come between a test's steps.
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost } from '../harness.mjs'
import { startChat } from './chat.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// Switches auto-attach off as a user can (its stored flag) and waits for the
// reloaded page.
export async function switchOffAutoAttach(host) {
  await host.evaluate(`localStorage.setItem('autoAttachEnabled', 'false'); location.reload(); true`).catch(() => {})
  for (let i = 0; i < 100; i++) {
    await sleep(100)
    const ready = await host
      .evaluate(
        `(async () => { if (!window.__velbrook_ipc) return false; await window.__velbrook_ipc.ready; return document.readyState === 'complete'; })()`,
      )
      .catch(() => false)
    if (ready) return
  }
  throw new Error('the main page did not come back after the reload')
}

// Resolves { host, chat, stop() }; chat is the one of ./chat.mjs.
export async function startHostBesideChat(title) {
  const folder = mkdtempSync(path.join(tmpdir(), 'velbrook-beside-chat-'))
  const chat = await startChat(folder, title)
  const stop = async (host) => {
    await host?.stop()
    await chat.stop()
    rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  }
  let host
  try {
    host = await startHost()
    await switchOffAutoAttach(host)
  } catch (e) {
    await stop(host)
    throw e
  }
  return { host, chat, stop: () => stop(host) }
}
