import { describe, expect, it } from 'vitest'
import { suppressDefaultContextMenu } from './contextMenuRule'

document.body.innerHTML = `
  <input id="input"><textarea id="textarea"></textarea><select id="select"><option id="option">a</option></select>
  <div contenteditable="true" id="editable"><span id="inEditable">x</span></div>
  <div data-has-context-menu id="marked"><span id="inMarked">row</span></div>
  <div id="plain"><span id="text">text</span><button id="button">b</button></div>
  <div contenteditable="false" id="notEditable">x</div>`

describe('right-click rule', () => {
  it.each([
    ['input', false],
    ['textarea', false],
    ['select', false],
    ['option', false],
    ['editable', false],
    ['inEditable', false],
    ['marked', false],
    ['inMarked', false],
    ['plain', true],
    ['text', true],
    ['button', true],
    ['notEditable', true],
  ])('a right-click on #%s suppresses the default menu: %s', (id, suppressed) => {
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
    document.getElementById(id)!.addEventListener('contextmenu', suppressDefaultContextMenu, { once: true })
    document.getElementById(id)!.dispatchEvent(event)
    expect(event.defaultPrevented).toBe(suppressed)
  })
})
