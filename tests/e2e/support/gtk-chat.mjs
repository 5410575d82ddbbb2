// A chat window of a real toolkit (tests/fixtures/gtk-chat, GTK 3), run by
// a copy of the Python interpreter under a messaging program's image name so
// that the host recognises it as a chat program; and busy loops that load
// every core, which the tests start and end themselves.
import { spawn } from 'node:child_process'
import { copyFileSync, mkdirSync, realpathSync } from 'node:fs'
import { availableParallelism } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const script = fileURLToPath(new URL('../../fixtures/gtk-chat/gtk_chat.py', import.meta.url))
// Debian's interpreter, which finds python3-gi (not one of a version manager's).
const interpreter = () => realpathSync('/usr/bin/python3')

// Starts the GTK chat window titled `title` from a copy in `folder`; `args`
// are the fixture's options (--stop-at-paste, --close-after-send, --at X,
// --width W). The returned chat: id, out (all it printed), lines(prefix),
// waitFor(pattern, ms, from), stop().
export async function startGtkChat(folder, title, { imageName = 'Telegram.exe', args = [] } = {}) {
  const dir = path.join(folder, `gtk-${title.replace(/\W/g, '')}`)
  mkdirSync(dir, { recursive: true })
  const image = path.join(dir, imageName)
  copyFileSync(interpreter(), image)
  const child = spawn(image, [script, title, ...args.map(String)], { stdio: ['ignore', 'pipe', 'pipe'] })
  const chat = { child, out: '', err: '', exited: false }
  child.stdout.on('data', (d) => (chat.out += d))
  child.stderr.on('data', (d) => (chat.err += d))
  child.on('exit', () => (chat.exited = true))
  chat.waitFor = async (pattern, ms = 10000, from = 0) => {
    const deadline = Date.now() + ms
    while (Date.now() < deadline) {
      const m = chat.out.slice(from).match(pattern)
      if (m) return m
      if (chat.exited) break
      await sleep(20)
    }
    throw new Error(`GTK chat printed no ${pattern} within ${ms} ms; it printed:\n${chat.out.slice(from)}\n${chat.err}`)
  }
  // The texts of its lines that start with `prefix` ("sent ", "changed ").
  chat.lines = (prefix) =>
    chat.out
      .split('\n')
      .filter((line) => line.startsWith(prefix))
      .map((line) => line.slice(prefix.length))
  chat.id = Number((await chat.waitFor(/ready (\d+)/, 20000))[1])
  chat.stop = async () => {
    if (!chat.exited) child.kill()
    while (!chat.exited) await sleep(20)
  }
  return chat
}

// Starts `count` busy loops (default: twice the cores); stop() ends them.
export function startBusyLoops(count = 2 * availableParallelism()) {
  const loops = Array.from({ length: count }, () => spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }))
  return {
    stop: async () => {
      await Promise.all(
        loops.map(
          (loop) =>
            new Promise((resolve) => {
              if (loop.exitCode !== null || loop.signalCode !== null) return resolve()
              loop.once('exit', resolve)
              loop.kill('SIGKILL')
            }),
        ),
      )
    },
  }
}
