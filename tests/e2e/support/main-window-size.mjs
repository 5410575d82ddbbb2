// Sets the main window's inner size as the window manager would on a user's
// drag, and waits until the page has laid itself out at that size.
import { resizeWindow, until, windowsOf } from './chat.mjs'

export async function sizeMainWindow(host, width, height) {
  const main = await until(() => windowsOf(host.pid, 'Velbrook')[0], 15000, 'main window shown')
  resizeWindow(main, width, height)
  await host.waitFor(`innerWidth === ${width} && innerHeight === ${height}`, { timeoutMs: 10000 })
}
