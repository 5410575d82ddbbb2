// Input the way a user gives it, through the DevTools protocol's input
// events on a page session (host.connectPage): mouse clicks on an element
// and key presses to the focused element.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The DevTools modifier bits.
const MODIFIER_BITS = { alt: 1, ctrl: 2, meta: 4, shift: 8 };

export async function waitFor(session, selector, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await session.evaluate(`!!document.querySelector(${JSON.stringify(selector)})`)) return;
    await sleep(100);
  }
  throw new Error(`no element ${selector} within ${timeoutMs} ms`);
}

// Scrolls the element into view and clicks its centre with the left button.
export async function click(session, selector) {
  await waitFor(session, selector);
  const [x, y] = await session.evaluate(`(() => {
    const element = document.querySelector(${JSON.stringify(selector)})
    element.scrollIntoView({ block: 'center' })
    const r = element.getBoundingClientRect()
    return [r.x + r.width / 2, r.y + r.height / 2]
  })()`);
  await session.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x, y });
  for (const type of ['mousePressed', 'mouseReleased'])
    await session.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
}

// One key press, e.g. key('k', { ctrl: true, shift: true }) or key('F5'):
// a key-down and a key-up with the held modifiers.
export async function key(session, name, held = {}) {
  const modifiers = Object.entries(held).reduce((bits, [m, on]) => bits | (on ? MODIFIER_BITS[m] : 0), 0);
  const single = name.length === 1;
  const keyCode = single ? name.toUpperCase().charCodeAt(0) : undefined;
  const code = single && /[a-z]/i.test(name) ? `Key${name.toUpperCase()}` : single ? undefined : name;
  const base = { key: name, code, modifiers, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  await session.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...base });
  await session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
}

// Chooses an option of a <select> with the keyboard, as a user may: the
// select takes the focus, then the arrow keys move to the option.
export async function choose(session, selector, value) {
  await click(session, selector);
  await key(session, 'Escape');
  const [from, to] = await session.evaluate(`(() => {
    const select = document.querySelector(${JSON.stringify(selector)})
    select.focus()
    return [select.selectedIndex, [...select.options].findIndex((o) => o.value === ${JSON.stringify(value)})]
  })()`);
  if (to < 0) throw new Error(`${selector} has no option ${value}`);
  for (let i = from; i !== to; i += Math.sign(to - from)) await key(session, to > from ? 'ArrowDown' : 'ArrowUp');
}
