// Answers the host's file dialog as a user would, with XTest through
// xdotool: the path typed into the dialog's name field, then Return. A
// question whether to replace an existing file is answered with Yes.
import { execFileSync } from 'node:child_process'
import { until, windowsOf } from './chat.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { encoding: 'utf8', timeout: 60000 }).trim()

// The dialog is the host's one visible window titled "Velbrook" besides
// `mainWindow`; resolves once it has closed.
export async function answerFileDialog(host, mainWindow, file) {
  const others = () => windowsOf(host.pid, 'Velbrook').filter((id) => id !== Number(mainWindow))
  const dialog = await until(() => others()[0], 15000, 'the file dialog')
  await sleep(300)
  xdotool('windowactivate', '--sync', dialog)
  xdotool('key', '--clearmodifiers', 'ctrl+a')
  xdotool('type', '--delay', '5', file)
  xdotool('key', '--clearmodifiers', 'Return')
  await until(
    () => {
      const question = others().find((id) => id !== dialog)
      if (question) {
        try {
          xdotool('windowactivate', '--sync', question)
          xdotool('key', '--clearmodifiers', 'alt+y')
        } catch {
          // Gone meanwhile: a short-lived window of the closing dialog.
        }
      }
      return !others().includes(dialog)
    },
    15000,
    'the file dialog to close',
  )
}
