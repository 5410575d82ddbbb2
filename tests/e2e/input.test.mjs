// The harness's input helpers against elements put into the main page:
// clicks, double and right clicks, typed text (also non-Latin), key
// combinations, hovers and drags arrive as the page's own input events.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { startHost } from './harness.mjs'

let host

before(async () => {
  host = await startHost()
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
  await host.evaluate(`(() => {
    const box = document.createElement('div');
    box.id = 'input-fixture';
    box.style.cssText = 'position:fixed;left:0;top:100px;width:340px;height:300px;z-index:5000;background:#fff';
    box.innerHTML = '<input id="field" style="width:300px"><button id="button" style="display:block">b</button>' +
      '<div id="source" style="position:absolute;left:10px;top:120px;width:40px;height:40px;background:#f00"></div>' +
      '<div id="target" style="position:absolute;left:200px;top:200px;width:60px;height:60px;background:#00f"></div>';
    document.body.appendChild(box);
    window.__seen = [];
    const note = (e) => window.__seen.push([e.type, e.target.id, e.button ?? null, e.detail ?? null, e.key ?? null, e.ctrlKey ?? null, e.shiftKey ?? null]);
    for (const type of ['click', 'dblclick', 'contextmenu', 'mouseover', 'keydown'])
      box.addEventListener(type, note, true);
    const source = document.getElementById('source');
    source.addEventListener('mousedown', (e) => {
      const start = [e.clientX, e.clientY];
      const move = (m) => window.__seen.push(['drag', m.buttons]);
      const up = (u) => {
        document.removeEventListener('mousemove', move);
        window.__dropped = document.elementsFromPoint(u.clientX, u.clientY).map((el) => el.id).filter(Boolean);
        window.__moved = [u.clientX - start[0], u.clientY - start[1]];
      };
      document.addEventListener('mousemove', move);
      document.addEventListener('mouseup', up, { once: true });
    });
    return true;
  })()`)
})

after(() => host?.stop())

const seen = async (type) => (await host.evaluate('window.__seen')).filter((e) => e[0] === type)
const clear = () => host.evaluate('(window.__seen = [], true)')

test('clicks, double clicks and right clicks reach the element under the pointer', async () => {
  await clear()
  await host.click('#button')
  await host.dblclick('#button')
  await host.rightClick('#button')
  assert.deepEqual(
    (await host.evaluate('window.__seen'))
      .filter((e) => ['click', 'dblclick', 'contextmenu'].includes(e[0]))
      .map((e) => e.slice(0, 4)),
    [
      ['click', 'button', 0, 1],
      ['click', 'button', 0, 1],
      ['click', 'button', 0, 2],
      ['dblclick', 'button', 0, 2],
      ['contextmenu', 'button', 2, 0],
    ],
  )
})

test('typed text lands in the focused field, Latin and not, and combinations carry their modifiers', async () => {
  await host.fill('#field', 'Hello, World 42 ')
  await host.type('こんにちは')
  assert.equal(await host.evaluate(`document.getElementById('field').value`), 'Hello, World 42 こんにちは')
  await host.press('Ctrl+A')
  await host.press('Backspace')
  assert.equal(await host.evaluate(`document.getElementById('field').value`), '')
  await clear()
  await host.press('Ctrl+Shift+S')
  const keys = (await seen('keydown')).map((e) => [e[4], e[5], e[6]])
  assert.deepEqual(keys.at(-1), ['S', true, true])
})

test('a hover enters the element and a drag moves with the button held to the target', async () => {
  await clear()
  await host.hover('#target')
  assert.ok((await seen('mouseover')).some((e) => e[1] === 'target'))
  await host.drag('#source', '#target', { steps: 8 })
  const drags = await seen('drag')
  assert.equal(drags.length, 8)
  assert.ok(
    drags.every((d) => d[1] === 1),
    'the left button is held during the moves',
  )
  assert.ok((await host.evaluate('window.__dropped')).includes('target'))
  assert.deepEqual(await host.evaluate('window.__moved'), [200, 90])
})
