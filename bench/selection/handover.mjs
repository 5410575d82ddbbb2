// Hand-over latency of the selection windows, in the real program, median of
// 20 calls each:
//   - from the create_toolbar_window call to the new toolbar page's hook
//     receiving its data (build, shadow, position, show, page load, the
//     script's 100 ms timer);
//   - from a create_translation_window call that reuses the open window to
//     setTranslationData being called there.
// The call time is taken in the main page and the hook time in the selection
// page, both on the machine's clock (performance.timeOrigin + now()). The
// hooks are observed by a wrapper that the runner installs over the DevTools
// protocol as soon as the new page appears, well before the hand-over's
// 100 ms timer runs out.
//   DISPLAY=:N QTWEBENGINE_DISABLE_SANDBOX=1 node --experimental-websocket bench/selection/handover.mjs
import { startHost } from '../../tests/e2e/harness.mjs'

const RUNS = Number(process.env.RUNS || 20)
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const median = (values) => {
  const s = [...values].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}

// Wraps the page's hooks, whether the page has defined them yet or not, and
// notes when one is called.
const HOOK_PROBE = `(() => {
  if (window.__hookProbe) return;
  window.__hookProbe = true;
  const wrap = (f) => (...args) => {
    window.__hookCalls = (window.__hookCalls || 0) + 1;
    window.__hookAt = performance.timeOrigin + performance.now();
    return f(...args);
  };
  for (const name of ['setToolbarData', 'setTranslationData']) {
    let hook = window[name] ? wrap(window[name]) : undefined;
    Object.defineProperty(window, name, { configurable: true, get: () => hook, set: (f) => (hook = wrap(f)) });
  }
})()`

// Connects to the first new page whose address contains `page` as soon as it
// appears, and installs the probe there (the hook runs 100 ms after the load).
async function probeNewPage(host, page, known) {
  for (let i = 0; i < 1000; i++) {
    const found = (await host.pages()).find((t) => t.type === 'page' && t.url.includes(page) && !known.has(t.id))
    if (found) {
      const session = await host.connectPage(found)
      // The target may still show its first, empty document.
      for (let j = 0; j < 1000; j++) {
        const installed = await session.evaluate(
          `location.href.includes(${JSON.stringify(page)}) && (${HOOK_PROBE}, true)`,
        )
        if (installed) return session
        await sleep(1)
      }
      throw new Error(`${page} never loaded`)
    }
    await sleep(5)
  }
  throw new Error(`no new ${page}`)
}

// Sends the command from the main page; resolves with the machine-clock time
// of the call once its reply has come.
function callAt(host, name, args) {
  return host.evaluate(`new Promise((resolve, reject) => {
    const ipc = window.__velbrook_ipc;
    const id = 'bench-' + Math.random();
    ipc.onReply((rid, ok, payload) => {
      if (rid === id) ok ? resolve(at) : reject(new Error(payload));
    });
    const at = performance.timeOrigin + performance.now();
    ipc.request(id, ${JSON.stringify(name)}, ${JSON.stringify(JSON.stringify(args))});
  })`)
}

async function hookTimeAfter(page, calls) {
  for (let i = 0; i < 200; i++) {
    const seen = await page.evaluate('({ calls: window.__hookCalls || 0, at: window.__hookAt || 0 })').catch(() => null)
    if (seen && seen.calls >= calls) return seen.at
    await sleep(10)
  }
  throw new Error('the hook was not called within 2 s')
}

const host = await startHost()
try {
  const toolbar = []
  for (let i = 0; i < RUNS; i++) {
    const known = new Set((await host.pages()).map((t) => t.id))
    const call = callAt(host, 'create_toolbar_window', { x: 100 + i, y: 100, text: `selection ${i}` })
    const page = await probeNewPage(host, 'toolbar.html', known)
    const calledAt = await call
    toolbar.push((await hookTimeAfter(page, 1)) - calledAt)
    page.close()
    await sleep(200)
  }

  const known = new Set((await host.pages()).map((t) => t.id))
  const first = callAt(host, 'create_translation_window', { x: 300, y: 100, text: 'first', mode: 'translate' })
  const translation = await probeNewPage(host, 'translation.html', known)
  await first
  await hookTimeAfter(translation, 1)
  const reuse = []
  for (let i = 0; i < RUNS; i++) {
    const calledAt = await callAt(host, 'create_translation_window', {
      x: 0,
      y: 0,
      text: `text ${i}`,
      mode: 'translate',
    })
    reuse.push((await hookTimeAfter(translation, i + 2)) - calledAt)
    await sleep(50)
  }

  const line = (label, values, goal) =>
    console.log(
      `${label}: median ${median(values).toFixed(1)} ms, min ${Math.min(...values).toFixed(1)}, ` +
        `max ${Math.max(...values).toFixed(1)} (goal: under ${goal} ms; ${values.length} runs)`,
    )
  line('create_toolbar_window -> setToolbarData', toolbar, 400)
  line('create_translation_window (reuse) -> setTranslationData', reuse, 20)
} finally {
  await host.stop()
}
