// From the tray's Quit (the Return that chooses it) and from a SIGTERM to the
// end of the host's process: the orderly quit (window state, pages, web
// profile, web engine) over `--runs` starts each, on fresh homes with the
// page started and a setting changed just before.
//
//   DISPLAY=:N node --experimental-websocket bench/shell/quit_time.mjs [--runs N, default 10]
// VELBROOK_BINARY picks the host binary (for a before/after comparison).
import { startHost } from '../../tests/e2e/harness.mjs'
import {
  MENU_QUIT,
  buildShellHelper,
  chooseTrayItem,
  openTrayMenuAt,
  startTray,
} from '../../tests/e2e/support/shell.mjs'
import { numberArgument, sleep, summary } from '../common.mjs'

const RUNS = numberArgument('runs', 10)

async function once(helper, way) {
  const tray = way === 'tray' ? await startTray(helper.path) : null
  const host = await startHost()
  try {
    const icon = await tray?.icon()
    await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 30000 })
    if (icon) await openTrayMenuAt(icon, MENU_QUIT)
    await host.click('[data-testid=auto-attach-button]')
    await sleep(100)
    const start = performance.now()
    if (icon) chooseTrayItem()
    else process.kill(host.pid, 'SIGTERM')
    const code = await host.waitForProcessExit(10000)
    return { ms: performance.now() - start, code }
  } finally {
    await host.stop()
    tray?.stop()
  }
}

const helper = buildShellHelper()
try {
  for (const way of ['tray', 'SIGTERM']) {
    const times = []
    const codes = new Set()
    for (let i = 0; i < RUNS; i++) {
      const { ms, code } = await once(helper, way)
      times.push(ms)
      codes.add(code)
    }
    console.log(`${way.padEnd(8)} quit to process end over ${RUNS} runs:`, summary(times), 'exit codes', [...codes])
  }
} finally {
  helper.remove()
}
