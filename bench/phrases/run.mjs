// Benchmark of the phrase page in the host's real web engine: 10,000 phrases
// in 200 groups, all in the selected category and expanded.
//   - start-up: from the store's phrase list being filled to the first painted
//     frame that shows phrase rows, over --starts page loads (15 by default),
//     with the quartiles: the loads fall into two groups about 40 ms apart,
//     in shares that change from run to run (bench/README.md);
//   - settings closed: from the creation of the phrase page (closing the
//     settings page creates it) to the first painted frame with rows; the
//     time from the click is given beside it;
//   - settings opened: from the click to the first painted frame that shows
//     the settings page, the first opening apart from the later ones (the
//     page stays mounted once opened);
//   - search: per keystroke, from the key event into the search field to the
//     painted filtered list, for a word typed letter by letter whose first
//     letter matches (nearly) every phrase. The frames are watched from before
//     the key is sent, so the first frame that shows the answer ends the time.
// Prints medians and the worst keystroke as JSON. Nothing passes or fails.
//
// Run under an X display with a window manager, the host built:
//   DISPLAY=:106 node --experimental-websocket bench/phrases/run.mjs [--rounds 5] [--starts 15]
import { MAIN_PAGE_URL, startHost } from '../../tests/e2e/harness.mjs'
import { seedSignedInLibrary } from './signedInLibrary.mjs'
import { median, numberArgument, PAINT_HELPER, round1, sleep } from '../common.mjs'

const ROUNDS = numberArgument('rounds', 5)
const STARTS = numberArgument('starts', 15)
const WORD = 'refund'
const USER_ID = 'bench-phrases'

// In-page helpers. `painted` is the shared paint wait: it resolves in a task
// queued after the first frame that shows the condition has been painted.
const PAGE_HELPERS = `
${PAINT_HELPER}
window.__phrasesBench = {
  store() { return document.querySelector('#app').__vue_app__.config.globalProperties.$pinia._s.get('library') },
  painted: window.__benchPaint,
  hasRows() { return document.querySelector('[data-phrase-id]') !== null },
  settingsShown() {
    const page = document.querySelector('[data-testid=settings-page]')
    return page !== null && page.offsetParent !== null && !this.hasRows()
  },
  noteClick() {
    document.querySelector('[data-testid=settings-button]').addEventListener('mousedown', () => (window.__clickAt = performance.now()), { once: true, capture: true })
  },
  searchText() { return document.querySelector('[data-testid=search]').value },
  bannerCount() {
    const banner = document.querySelector('[data-testid=search-banner]')
    const match = banner && banner.textContent.match(/\\((\\d+)/)
    return match ? Number(match[1]) : -1
  },
  expectedHits(prefix) {
    const needle = prefix.toLowerCase()
    return this.store().phrases.filter((p) => (p.title || '').toLowerCase().includes(needle) || (p.text || '').toLowerCase().includes(needle)).length
  },
}
`

// Installed before the page's own script: notes when the phrase list is
// filled and when the first frame with rows is painted.
const STARTUP_PROBE = `
window.__startupProbe = {}
;(function waitForApp() {
  const app = document.querySelector('#app')?.__vue_app__
  const pinia = app?.config.globalProperties.$pinia
  const store = pinia?._s.get('library')
  if (!store) return setTimeout(waitForApp, 0)
  const done = () => {
    window.__startupProbe.filled = performance.now()
    const check = () => {
      if (!document.querySelector('[data-phrase-id]')) return requestAnimationFrame(check)
      requestAnimationFrame(() => setTimeout(() => (window.__startupProbe.painted = performance.now())))
    }
    check()
  }
  if (store.phrases.length > 0) return done()
  const stop = store.$subscribe(() => {
    if (store.phrases.length === 0) return
    stop()
    done()
  }, { flush: 'sync' })
})()
`

async function center(session, selector) {
  return session.evaluate(
    `(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 } })()`,
  )
}
async function click(session, selector) {
  const { x, y } = await center(session, selector)
  for (const type of ['mousePressed', 'mouseReleased'])
    await session.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 })
}

// The first and third quartiles: the spread of the start-up times.
function quartiles(values) {
  const sorted = [...values].sort((a, b) => a - b)
  return [sorted[Math.floor((sorted.length - 1) / 4)], sorted[Math.ceil(((sorted.length - 1) * 3) / 4)]]
}

const host = await startHost()
try {
  await seedSignedInLibrary(host, { userId: USER_ID, groups: 200, phrases: 10000 })

  const page = await host.connectPage((t) => t.url.startsWith(MAIN_PAGE_URL))
  await page.send('Page.enable')
  const probe = await page.send('Page.addScriptToEvaluateOnNewDocument', { source: STARTUP_PROBE })

  const startupMs = []
  for (let start = 0; start < STARTS; start++) {
    await page.send('Page.reload', { ignoreCache: true })
    let result
    for (let wait = 0; wait < 600 && !result?.painted; wait++) {
      await sleep(100)
      result = await page.evaluate('window.__startupProbe').catch(() => undefined)
    }
    startupMs.push(result.painted - result.filled)
  }
  await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: probe.identifier })
  await page.evaluate(PAGE_HELPERS)
  const rows = await page.evaluate(`document.querySelectorAll('[data-phrase-id]').length`)
  await page.evaluate(`console.log = () => {}`)

  const settingsMs = []
  const clickToPaintMs = []
  // Opening the settings page: from the click to the first painted frame that shows it,
  // the first opening (which creates it) apart from the later ones.
  const openedMs = []
  for (let round = 0; round < ROUNDS; round++) {
    await page.evaluate('window.__phrasesBench.noteClick()')
    await click(page, '[data-testid=settings-button]')
    const shown = await page.evaluate(`window.__phrasesBench.painted(() => window.__phrasesBench.settingsShown())`, {
      timeoutMs: 60_000,
    })
    openedMs.push(shown - (await page.evaluate('window.__clickAt')))
    await sleep(500)
    await page.evaluate('window.__phrasesBench.noteClick()')
    await click(page, '[data-testid=settings-button]')
    const end = await page.evaluate(`window.__phrasesBench.painted(() => window.__phrasesBench.hasRows())`, {
      timeoutMs: 60_000,
    })
    const created = await page.evaluate(`performance.getEntriesByName('velbrook:phrase-page-created').pop().startTime`)
    settingsMs.push(end - created)
    clickToPaintMs.push(end - (await page.evaluate('window.__clickAt')))
    await sleep(500)
  }

  const keystrokes = Object.fromEntries([...WORD].map((_, i) => [WORD.slice(0, i + 1), []]))
  const hits = {}
  for (let round = 0; round < ROUNDS; round++) {
    await click(page, '[data-testid=search]')
    for (let i = 0; i < WORD.length; i++) {
      const prefix = WORD.slice(0, i + 1)
      hits[prefix] = await page.evaluate(`window.__phrasesBench.expectedHits(${JSON.stringify(prefix)})`)
      // The text must be the new one too: from "ref" on, every letter keeps the same 1,000 hits.
      await page.evaluate(`(() => {
        const bench = window.__phrasesBench
        document.querySelector('[data-testid=search]').addEventListener('keydown', (e) => (window.__keyAt = e.timeStamp), { once: true, capture: true })
        window.__keystrokePainted = bench.painted(() => bench.searchText() === ${JSON.stringify(prefix)} && bench.bannerCount() === ${hits[prefix]})
      })()`)
      const letter = WORD[i]
      await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: letter, text: letter, unmodifiedText: letter })
      await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: letter })
      const end = await page.evaluate('window.__keystrokePainted', { timeoutMs: 60_000 })
      keystrokes[prefix].push(end - (await page.evaluate('window.__keyAt')))
      await sleep(200)
    }
    await click(page, '[data-testid=clear-search]')
    await sleep(500)
  }

  const all = Object.values(keystrokes).flat()
  console.log(
    JSON.stringify(
      {
        library: { groups: 200, phrases: 10_000, rounds: ROUNDS, starts: STARTS, rowsShownAfterStart: rows },
        startupFirstPaintMedianMs: round1(median(startupMs)),
        startupFirstPaintQuartilesMs: quartiles(startupMs).map(round1),
        settingsClosedFirstPaintMedianMs: round1(median(settingsMs)),
        settingsClosedFromClickMedianMs: round1(median(clickToPaintMs)),
        settingsFirstOpeningMs: round1(openedMs[0]),
        settingsLaterOpeningsMedianMs: round1(median(openedMs.slice(1))),
        settingsLaterOpeningsWorstMs: round1(Math.max(...openedMs.slice(1))),
        searchKeystrokeMedianMs: round1(median(all)),
        searchKeystrokeWorstMs: round1(Math.max(...all)),
        perKeystroke: Object.fromEntries(
          Object.entries(keystrokes).map(([prefix, times]) => [
            prefix,
            { hits: hits[prefix], medianMs: round1(median(times)), worstMs: round1(Math.max(...times)) },
          ]),
        ),
        startupMs: startupMs.map(round1),
        settingsMs: settingsMs.map(round1),
        settingsOpenedMs: openedMs.map(round1),
      },
      null,
      2,
    ),
  )
} finally {
  await host.stop()
}
