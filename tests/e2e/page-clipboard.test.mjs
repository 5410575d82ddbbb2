// Our pages write the system clipboard themselves on a user's click
// (navigator.clipboard.writeText), as the front end's copy buttons do; the
// text is then on the X clipboard for any other program (read with xclip).
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { startHost, MAIN_PAGE_URL } from './harness.mjs'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
let host
let main

before(async () => {
  host = await startHost()
  main = await host.connectPage((t) => t.url === MAIN_PAGE_URL)
})

after(() => host?.stop())

const systemClipboard = () => {
  try {
    return execFileSync('xclip', ['-o', '-selection', 'clipboard'], { timeout: 5000 }).toString()
  } catch {
    return null // nothing owns the clipboard
  }
}

// A real click (DevTools input events) at the middle of the element `selector`.
async function click(selector) {
  const { x, y } = await main.evaluate(`(() => {
    const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`)
  for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased'])
    await main.send('Input.dispatchMouseEvent', {
      type,
      x,
      y,
      button: 'left',
      buttons: type === 'mousePressed' ? 1 : 0,
      clickCount: 1,
    })
}

test('a click in our page writes the system clipboard', async () => {
  for (const text of ['Hello from the page', '你好，剪贴板 ✓ 🙂']) {
    execFileSync('sh', ['-c', 'printf before | xclip -i -selection clipboard >/dev/null 2>&1'], { stdio: 'ignore' })
    await sleep(100)
    await main.evaluate(`(() => {
      document.getElementById('copy-probe')?.remove();
      const b = document.createElement('button');
      b.id = 'copy-probe';
      b.textContent = 'copy';
      b.style = 'position:fixed;left:20px;top:60px;width:120px;height:40px;z-index:99999';
      window.__copyResult = null;
      b.onclick = () => navigator.clipboard.writeText(${JSON.stringify(text)}).then(
        () => (window.__copyResult = 'written'),
        (e) => (window.__copyResult = String(e)));
      document.body.append(b);
    })()`)
    await click('#copy-probe')
    for (let i = 0; i < 50 && !(await main.evaluate('window.__copyResult')); i++) await sleep(50)
    assert.equal(await main.evaluate('window.__copyResult'), 'written')
    let seen = null
    for (let i = 0; i < 50 && (seen = systemClipboard()) !== text; i++) await sleep(50)
    assert.equal(seen, text)
  }
})
