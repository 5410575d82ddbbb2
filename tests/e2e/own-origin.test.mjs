// Our windows show only our own pages: every way of taking the main window
// to another address (DevTools navigation, a script, a frame, a new window,
// a link or a file dropped on the window from another program) leaves it on
// velbrook://localhost, the other page never loads, and nothing it would
// call runs. A link the user clicks goes to the system's opener instead.
// Needs DISPLAY with a window manager, xdotool, and the drag source built
// beside the host (tests/fixtures/drag).
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { spawn, execFileSync } from 'node:child_process'
import { createServer } from 'node:http'
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { startHost, defaultBinary, MAIN_PAGE_URL } from './harness.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
const dragSourceBinary = () =>
  path.join(path.dirname(defaultBinary()), '..', '..', 'tests', 'fixtures', 'drag', 'velbrook_test_drag_source')

const work = path.join(tmpdir(), `velbrook-origin-e2e-${process.pid}`)
let host
let main // a DevTools session on the main page
let foreign // the other origin's server
let foreignOrigin
const foreignRequests = []

// What the other page would do if it ever ran: switch the browser setting on
// and tell its server.
const foreignPage = (origin) => `<!doctype html><html><body>elsewhere<script>
  fetch('${origin}/ran?from=' + encodeURIComponent(location.href));
  try {
    if (window.__velbrook_ipc) window.__velbrook_ipc.request('x', 'set_attach_to_browser', '{"include_browsers":true}');
    if (window.qt) new QWebChannel(qt.webChannelTransport, (c) => c.objects.bridge.request('y', 'set_attach_to_browser', '{"include_browsers":true}'));
  } catch (e) {}
</script></body></html>`

before(async () => {
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  mkdirSync(path.join(work, 'bin'), { recursive: true })
  // A stand-in for the desktop's opener that records its arguments.
  const opener = path.join(work, 'bin', 'xdg-open')
  writeFileSync(opener, `#!/bin/sh\nprintf '%s\\n' "$@" >> '${path.join(work, 'opened')}'\n`)
  chmodSync(opener, 0o755)

  foreign = createServer((req, res) => {
    foreignRequests.push(req.url)
    res.writeHead(200, { 'content-type': 'text/html' }).end(foreignPage(foreignOrigin))
  })
  await new Promise((r) => foreign.listen(0, '127.0.0.1', r))
  foreignOrigin = `http://127.0.0.1:${foreign.address().port}`
  writeFileSync(path.join(work, 'dropped.html'), foreignPage(foreignOrigin))

  host = await startHost({
    env: { PATH: `${path.join(work, 'bin')}:${process.env.PATH}`, DBUS_SESSION_BUS_ADDRESS: 'disabled:' },
  })
  main = await host.connectPage((t) => t.url === MAIN_PAGE_URL)
})

after(async () => {
  await host?.stop()
  foreign?.close()
  rmSync(work, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
})

// The host's window, by its _NET_WM_PID.
function hostWindow() {
  const ids = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(host.pid)], {
    timeout: 15000,
  })
    .toString()
    .trim()
    .split('\n')
  return ids[0]
}

function geometry(id) {
  const out = execFileSync('xdotool', ['getwindowgeometry', '--shell', id]).toString()
  const get = (k) => Number(out.match(new RegExp(`^${k}=(-?\\d+)`, 'm'))[1])
  return { x: get('X'), y: get('Y'), width: get('WIDTH'), height: get('HEIGHT') }
}

// Drags `url` from a window of another program onto the middle of the host's
// window with real pointer input (XTest), the way a user drops a link or a file.
async function dropFromAnotherProgram(url) {
  const child = spawn(dragSourceBinary(), [url], { stdio: ['ignore', 'pipe', 'inherit'] })
  let out = ''
  child.stdout.on('data', (d) => (out += d))
  try {
    for (let i = 0; i < 250 && !/ready \d+/.test(out); i++) await sleep(20)
    const source = out.match(/ready (\d+)/)[1]
    const from = geometry(source)
    const to = geometry(hostWindow())
    const xdo = (...args) => execFileSync('xdotool', args.map(String))
    xdo('mousemove', from.x + 50, from.y + 40)
    await sleep(100)
    xdo('mousedown', 1)
    // The drag starts on the press; the drop target is found while moving.
    const target = [to.x + Math.round(to.width / 2), to.y + Math.round(to.height / 2)]
    for (let step = 1; step <= 10; step++) {
      xdo(
        'mousemove',
        Math.round(from.x + 50 + ((target[0] - from.x - 50) * step) / 10),
        Math.round(from.y + 40 + ((target[1] - from.y - 40) * step) / 10),
      )
      await sleep(60)
    }
    await sleep(200)
    xdo('mouseup', 1)
    for (let i = 0; i < 100 && !/dropped/.test(out); i++) await sleep(20)
  } finally {
    child.kill()
  }
}

// Watches drags reaching the page, to know that a drop really arrived there.
const watchDrags = () =>
  main.evaluate(`(() => {
    window.__dragsSeen = [];
    if (!window.__dragWatch) {
      window.__dragWatch = true;
      document.addEventListener('dragenter', (e) => window.__dragsSeen.push([...e.dataTransfer.types].join(',')), true);
    }
  })()`)

const ways = [
  {
    how: 'a DevTools navigation (Page.navigate)',
    go: (url) => main.send('Page.navigate', { url }),
  },
  {
    how: 'a script assigning location',
    go: (url) => main.evaluate(`location.href = ${JSON.stringify(url)}; true`),
  },
  {
    how: 'a frame of the other origin',
    go: (url) =>
      main.evaluate(
        `(() => { const f = document.createElement('iframe'); f.src = ${JSON.stringify(url)}; document.body.append(f); return true; })()`,
      ),
  },
  {
    how: 'window.open',
    go: (url) => main.evaluate(`String(window.open(${JSON.stringify(url)}))`),
  },
  {
    how: 'a link dropped from another program',
    drop: true,
    go: (url) => dropFromAnotherProgram(url),
  },
  {
    how: 'a file dropped from another program',
    drop: true,
    file: true,
    go: () => dropFromAnotherProgram(`file://${path.join(work, 'dropped.html')}`),
  },
]

for (const way of ways) {
  test(`${way.how} leaves the main window on our page and runs nothing`, async () => {
    foreignRequests.length = 0
    const url = `${foreignOrigin}/page.html`
    if (way.drop) await watchDrags()
    await way.go(url)
    await sleep(1500)

    if (way.drop) assert.ok((await main.evaluate('window.__dragsSeen.length')) > 0, 'the drop never reached the window')
    assert.deepEqual(foreignRequests, [], 'the other page was fetched or ran')
    const pages = (await host.pages()).filter((t) => t.type === 'page')
    assert.deepEqual(
      pages.map((t) => t.url),
      [MAIN_PAGE_URL],
    )
    assert.equal(await main.evaluate('location.href'), MAIN_PAGE_URL)
    // Our page still has its bridge, and nothing switched the setting on.
    assert.deepEqual((await main.invoke('get_attach_to_browser')).value, false)
    assert.doesNotMatch(host.stdout(), /Browser attachment setting updated/)
    assert.equal(host.exited(), false)
  })
}

test('a link to an outside address that the user clicks opens in the system browser, not in the window', async () => {
  foreignRequests.length = 0
  const url = `${foreignOrigin}/clicked.html`
  await main.evaluate(`(() => {
    const a = document.createElement('a');
    a.id = 'outside-link'; a.href = ${JSON.stringify(url)}; a.textContent = 'outside';
    a.style = 'position:fixed;left:10px;top:10px;z-index:99999;padding:8px;background:#ff0';
    document.body.append(a);
  })()`)
  const { x, y } = geometry(hostWindow())
  execFileSync('xdotool', ['mousemove', String(x + 20), String(y + 18), 'click', '1'])
  const opened = path.join(work, 'opened')
  for (let i = 0; i < 100 && !existsSync(opened); i++) await sleep(50)
  assert.equal(readFileSync(opened, 'utf8'), `${url}\n`)
  assert.equal(await main.evaluate('location.href'), MAIN_PAGE_URL)
  assert.deepEqual(foreignRequests, [])
  await main.evaluate(`document.getElementById('outside-link').remove()`)
})
