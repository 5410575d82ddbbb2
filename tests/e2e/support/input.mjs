// User input through the DevTools protocol's Input domain: mouse clicks,
// double clicks, right clicks, hovers and drags at an element's centre, key
// presses with modifiers ("Ctrl+Shift+S", "Enter", "a") and typed text.
// `send(method, params)` is a page session's DevTools call.

// DevTools modifier bits.
const MODIFIER_BITS = { Alt: 1, Ctrl: 2, Control: 2, Meta: 4, Shift: 8 }
const MODIFIER_KEYS = {
  Alt: { key: 'Alt', code: 'AltLeft', keyCode: 18 },
  Ctrl: { key: 'Control', code: 'ControlLeft', keyCode: 17 },
  Control: { key: 'Control', code: 'ControlLeft', keyCode: 17 },
  Meta: { key: 'Meta', code: 'MetaLeft', keyCode: 91 },
  Shift: { key: 'Shift', code: 'ShiftLeft', keyCode: 16 },
}

const NAMED_KEYS = {
  Enter: { code: 'Enter', keyCode: 13, text: '\r' },
  Tab: { code: 'Tab', keyCode: 9 },
  Escape: { code: 'Escape', keyCode: 27 },
  Backspace: { code: 'Backspace', keyCode: 8 },
  Delete: { code: 'Delete', keyCode: 46 },
  Space: { key: ' ', code: 'Space', keyCode: 32, text: ' ' },
  ArrowLeft: { code: 'ArrowLeft', keyCode: 37 },
  ArrowUp: { code: 'ArrowUp', keyCode: 38 },
  ArrowRight: { code: 'ArrowRight', keyCode: 39 },
  ArrowDown: { code: 'ArrowDown', keyCode: 40 },
  Home: { code: 'Home', keyCode: 36 },
  End: { code: 'End', keyCode: 35 },
  PageUp: { code: 'PageUp', keyCode: 33 },
  PageDown: { code: 'PageDown', keyCode: 34 },
}
for (let n = 1; n <= 12; n++) NAMED_KEYS[`F${n}`] = { code: `F${n}`, keyCode: 111 + n }

const PUNCTUATION_CODES = {
  '-': 'Minus',
  '=': 'Equal',
  '[': 'BracketLeft',
  ']': 'BracketRight',
  ';': 'Semicolon',
  "'": 'Quote',
  ',': 'Comma',
  '.': 'Period',
  '/': 'Slash',
  '\\': 'Backslash',
  '`': 'Backquote',
}

// The DevTools description of one key: a named key, a letter, a digit or a
// printable character.
export function describeKey(name) {
  if (NAMED_KEYS[name]) return { key: name, ...NAMED_KEYS[name] }
  if (/^[a-zA-Z]$/.test(name))
    return { key: name, code: `Key${name.toUpperCase()}`, keyCode: name.toUpperCase().charCodeAt(0), text: name }
  if (/^[0-9]$/.test(name)) return { key: name, code: `Digit${name}`, keyCode: name.charCodeAt(0), text: name }
  if (name.length === 1) return { key: name, code: PUNCTUATION_CODES[name] ?? '', keyCode: 0, text: name }
  throw new Error(`unknown key name: ${name}`)
}

// "Ctrl+Shift+S" -> { modifiers: ['Ctrl', 'Shift'], key: 'S' }. A lone "+" is the plus key.
export function parseCombination(combination) {
  const parts = combination === '+' ? ['+'] : combination.split('+')
  const key = parts.pop()
  for (const m of parts) if (!MODIFIER_BITS[m]) throw new Error(`unknown modifier ${m} in ${combination}`)
  return { modifiers: parts, key }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

export function inputHelpers(send, evaluate) {
  // The centre of the first element matching `selector`, scrolled into view.
  // Parts of the page load on first use, so the element is awaited (up to
  // 5 s) before the step fails because there is none or it has no size.
  async function centerOf(selector) {
    const box = await evaluate(`new Promise((resolve) => {
      const deadline = performance.now() + 5000;
      const look = () => {
        const el = document.querySelector(${JSON.stringify(selector)});
        const r = el && el.getBoundingClientRect();
        if (el && r.width && r.height) {
          el.scrollIntoView({ block: 'center', inline: 'center' });
          const s = el.getBoundingClientRect();
          resolve({ x: s.left + s.width / 2, y: s.top + s.height / 2, width: s.width, height: s.height });
        } else if (performance.now() > deadline) {
          resolve(el ? { width: 0, height: 0 } : { missing: true });
        } else {
          setTimeout(look, 20);
        }
      };
      look();
    })`)
    if (box.missing) throw new Error(`no element matches ${selector}`)
    if (!box.width || !box.height) throw new Error(`element ${selector} has no size (hidden?)`)
    return { x: box.x, y: box.y }
  }

  const pointOf = (target) => (typeof target === 'string' ? centerOf(target) : Promise.resolve(target))
  const mouse = (type, point, extra = {}) =>
    send('Input.dispatchMouseEvent', { type, x: point.x, y: point.y, ...extra })

  async function hover(target) {
    const point = await pointOf(target)
    await mouse('mouseMoved', point)
    return point
  }

  async function click(target, { button = 'left', clickCount = 1, modifiers = 0 } = {}) {
    const point = await hover(target)
    const buttons = { left: 1, right: 2, middle: 4 }[button]
    for (let count = 1; count <= clickCount; count++) {
      await mouse('mousePressed', point, { button, buttons, clickCount: count, modifiers })
      await mouse('mouseReleased', point, { button, buttons: 0, clickCount: count, modifiers })
    }
    return point
  }

  const dblclick = (target, options = {}) => click(target, { ...options, clickCount: 2 })
  const rightClick = (target, options = {}) => click(target, { ...options, button: 'right' })

  // A press at `from`, `steps` moves with the left button held, a release at `to`.
  async function drag(from, to, { steps = 10, stepDelayMs = 16 } = {}) {
    const start = await pointOf(from)
    const end = await pointOf(to)
    await mouse('mouseMoved', start)
    await mouse('mousePressed', start, { button: 'left', buttons: 1, clickCount: 1 })
    for (let i = 1; i <= steps; i++) {
      const point = { x: start.x + ((end.x - start.x) * i) / steps, y: start.y + ((end.y - start.y) * i) / steps }
      await mouse('mouseMoved', point, { button: 'left', buttons: 1 })
      await sleep(stepDelayMs)
    }
    await mouse('mouseReleased', end, { button: 'left', buttons: 0, clickCount: 1 })
  }

  // A turn of the mouse wheel over `target`: `deltaY` pixels down (negative: up).
  async function wheel(target, deltaY) {
    const point = await hover(target)
    await mouse('mouseWheel', point, { deltaX: 0, deltaY })
  }

  // One key press: "Enter", "a", "Ctrl+Shift+S". Modifiers go down first and
  // up last; a key with Ctrl, Alt or Meta types no text.
  async function press(combination, { holdMs = 0 } = {}) {
    const { modifiers, key } = parseCombination(combination)
    let bits = 0
    for (const m of modifiers) {
      bits |= MODIFIER_BITS[m]
      const k = MODIFIER_KEYS[m]
      await send('Input.dispatchKeyEvent', {
        type: 'rawKeyDown',
        key: k.key,
        code: k.code,
        windowsVirtualKeyCode: k.keyCode,
        modifiers: bits,
      })
    }
    const k = describeKey(key)
    const typesText = k.text !== undefined && !(bits & (MODIFIER_BITS.Ctrl | MODIFIER_BITS.Alt | MODIFIER_BITS.Meta))
    const base = { key: k.key, code: k.code, windowsVirtualKeyCode: k.keyCode, modifiers: bits }
    await send(
      'Input.dispatchKeyEvent',
      typesText ? { type: 'keyDown', ...base, text: k.text, unmodifiedText: k.text } : { type: 'rawKeyDown', ...base },
    )
    if (holdMs) await sleep(holdMs)
    await send('Input.dispatchKeyEvent', { type: 'keyUp', ...base })
    for (const m of [...modifiers].reverse()) {
      bits &= ~MODIFIER_BITS[m]
      const mk = MODIFIER_KEYS[m]
      await send('Input.dispatchKeyEvent', {
        type: 'keyUp',
        key: mk.key,
        code: mk.code,
        windowsVirtualKeyCode: mk.keyCode,
        modifiers: bits,
      })
    }
  }

  // Types `text` into the focused element: printable ASCII as key presses,
  // anything else (CJK, emoji) as committed input, one character at a time.
  async function type(text) {
    for (const ch of text) {
      if (ch === '\n') await press('Enter')
      else if (/^[ -~]$/.test(ch)) {
        const k = ch === ' ' ? describeKey('Space') : describeKey(ch)
        const shifted = /[A-Z]/.test(ch)
        const base = {
          key: ch,
          code: k.code,
          windowsVirtualKeyCode: k.keyCode,
          modifiers: shifted ? MODIFIER_BITS.Shift : 0,
        }
        await send('Input.dispatchKeyEvent', { type: 'keyDown', ...base, text: ch, unmodifiedText: ch })
        await send('Input.dispatchKeyEvent', { type: 'keyUp', ...base })
      } else await send('Input.insertText', { text: ch })
    }
  }

  // Focuses the element (by a click at its centre), then types.
  async function fill(selector, text) {
    await click(selector)
    await type(text)
  }

  return { centerOf, hover, click, dblclick, rightClick, drag, wheel, press, type, fill }
}
