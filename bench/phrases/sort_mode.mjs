// Benchmark of sort mode on a long list in the host's real web engine: 500
// phrases in 10 groups, all shown and expanded, the list scrolled to its end.
// Per round (a fresh page load, then a second of idleness, as a user who
// opens the window and goes to the end of the list):
//   - on: from the click on the sort button to the first painted frame with
//     drag handles; and, over the frames of the first 2 s after the click,
//     the largest distance of the phrase that was first in view from its
//     place (a frame where it is not drawn counts as missing);
//   - off: the same from the second click, to the first painted frame
//     without handles.
// Prints medians and every round as JSON. Nothing passes or fails.
//
// Run under an X display with a window manager, the host built:
//   DISPLAY=:106 node --experimental-websocket bench/phrases/sort_mode.mjs [--rounds 5]
import { MAIN_PAGE_URL, startHost } from '../../tests/e2e/harness.mjs'
import { seedSignedInLibrary } from './signedInLibrary.mjs'
import { median, numberArgument, PAINT_HELPER, round1, sleep } from '../common.mjs'

const ROUNDS = numberArgument('rounds', 5)
const GROUPS = 10
const PHRASES = 500
const WATCH_MS = 2000
const USER_ID = 'bench-sort-mode'

// In-page helpers: the place of the first phrase in view, and a frame watch
// that notes that phrase's distance from its place in every frame.
const PAGE_HELPERS = `
${PAINT_HELPER}
window.__sortBench = {
  scroller() { return document.querySelector('.phrase-scroll') },
  firstVisible() {
    const s = this.scroller(); const top = s.getBoundingClientRect().top
    const row = [...s.querySelectorAll('[data-phrase-id]')].find((r) => r.getBoundingClientRect().bottom > top + 40)
    return { id: row.dataset.phraseId, offset: row.getBoundingClientRect().top - top }
  },
  offsetOf(id) {
    const row = document.querySelector('[data-phrase-id="' + id + '"]')
    if (!row) return null
    return row.getBoundingClientRect().top - this.scroller().getBoundingClientRect().top
  },
  // Scrolls to the end, as far as the drawn list reaches each frame, until it grows no more.
  async toEnd() {
    let still = 0, last = -1
    while (still < 20) {
      const s = this.scroller()
      s.scrollTop = s.scrollHeight
      still = s.scrollHeight === last ? still + 1 : 0
      last = s.scrollHeight
      await new Promise((resolve) => requestAnimationFrame(resolve))
    }
  },
  watch(handles) {
    const anchor = this.firstVisible()
    const frames = []
    const button = document.querySelector('[data-testid=toggle-sort]')
    let clickAt = null
    button.addEventListener('mousedown', (e) => (clickAt = performance.now()), { once: true, capture: true })
    const shown = () => (document.querySelector('.drag-handle') !== null) === handles
    window.__sortWatch = new Promise((resolve) => {
      const look = () => {
        if (clickAt !== null) {
          const offset = this.offsetOf(anchor.id)
          frames.push({ at: performance.now() - clickAt, shift: offset === null ? null : Math.abs(offset - anchor.offset) })
        }
        if (clickAt === null || performance.now() - clickAt < ${WATCH_MS}) return requestAnimationFrame(look)
        resolve({ clickAt, frames })
      }
      requestAnimationFrame(look)
    })
    window.__sortPainted = window.__benchPaint(() => clickAt !== null && shown()).then((at) => at - clickAt)
  },
}
`

async function click(session, selector) {
  const { x, y } = await session.evaluate(
    `(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 } })()`,
  )
  for (const type of ['mousePressed', 'mouseReleased'])
    await session.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 })
}

async function measure(page, handles) {
  await page.evaluate(`window.__sortBench.watch(${handles})`)
  await click(page, '[data-testid=toggle-sort]')
  const paintedMs = await page.evaluate('window.__sortPainted', { timeoutMs: 60_000 })
  const { frames } = await page.evaluate('window.__sortWatch', { timeoutMs: 60_000 })
  const missing = frames.filter((f) => f.shift === null).length
  const worstShiftPx = Math.max(0, ...frames.filter((f) => f.shift !== null).map((f) => f.shift))
  return { paintedMs, frames: frames.length, missing, worstShiftPx }
}

const host = await startHost()
try {
  await seedSignedInLibrary(host, { userId: USER_ID, groups: GROUPS, phrases: PHRASES })
  const page = await host.connectPage((t) => t.url.startsWith(MAIN_PAGE_URL))
  await page.send('Page.enable')

  const rounds = []
  for (let round = 0; round < ROUNDS; round++) {
    await page.send('Page.reload', { ignoreCache: true })
    for (let wait = 0; wait < 600; wait++) {
      await sleep(100)
      if (await page.evaluate(`document.querySelectorAll('[data-phrase-id]').length > 10`).catch(() => false)) break
    }
    await page.evaluate(PAGE_HELPERS)
    await page.evaluate(`console.log = () => {}`)
    await sleep(1000)
    await page.evaluate('window.__sortBench.toEnd()', { timeoutMs: 60_000 })
    const on = await measure(page, true)
    await sleep(500)
    const off = await measure(page, false)
    rounds.push({ on, off })
  }

  const pick = (side, field) => rounds.map((r) => r[side][field])
  console.log(
    JSON.stringify(
      {
        library: { groups: GROUPS, phrases: PHRASES, rounds: ROUNDS, watchMs: WATCH_MS },
        onPaintedMedianMs: round1(median(pick('on', 'paintedMs'))),
        onWorstShiftPx: Math.max(...pick('on', 'worstShiftPx')),
        onFramesMissing: pick('on', 'missing').reduce((a, b) => a + b, 0),
        offPaintedMedianMs: round1(median(pick('off', 'paintedMs'))),
        offPaintedWorstMs: round1(Math.max(...pick('off', 'paintedMs'))),
        offWorstShiftPx: Math.max(...pick('off', 'worstShiftPx')),
        offFramesMissing: pick('off', 'missing').reduce((a, b) => a + b, 0),
        rounds: rounds.map(({ on, off }) => ({
          on: { ...on, paintedMs: round1(on.paintedMs), worstShiftPx: round1(on.worstShiftPx) },
          off: { ...off, paintedMs: round1(off.paintedMs), worstShiftPx: round1(off.worstShiftPx) },
        })),
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
}
