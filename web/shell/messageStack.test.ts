import { afterEach, describe, expect, it } from 'vitest'
import { keepStackPlaced, nextStackOrder, stackBottom } from './messageStack'

// A button row 40 px tall whose top stands `top` px down the window.
const rowAt = (top: number) => ({ getBoundingClientRect: () => ({ top, bottom: top + 40 }) }) as Element

describe('the message stack', () => {
  // A window 600 px tall; a stack of 60 px at its foot covers 528 to 588.
  it.each([
    { name: 'no dialog: the foot of the window', rows: [], bottom: 12 },
    { name: "above a tall dialog's buttons", rows: [540], bottom: 68 },
    { name: 'above the buttons that reach the gap above the foot', rows: [485], bottom: 123 },
    { name: 'at the foot below a centred dialog, whose buttons it would not reach', rows: [300], bottom: 12 },
    { name: 'above the highest of two button rows that it would reach', rows: [540, 400], bottom: 68 },
    { name: 'a button row at the very foot still leaves the edge gap', rows: [600], bottom: 12 },
  ])('$name', ({ rows, bottom }) => {
    expect(stackBottom(rows.map(rowAt), 600, 60)).toBe(bottom)
  })

  it('puts each newly shown message above the earlier ones', () => {
    const first = nextStackOrder()
    expect(nextStackOrder()).toBeLessThan(first)
  })
})

describe('the stack kept in place', () => {
  let stop = () => {}
  afterEach(() => {
    stop()
    document.body.replaceChildren()
  })

  // A dialog's button row, 40 px tall, whose top stands `top` px down the window.
  function buttonRow(top: number): HTMLElement {
    const row = document.createElement('div')
    row.setAttribute('data-dialog-buttons', '')
    row.getBoundingClientRect = () => ({ top, bottom: top + 40 }) as DOMRect
    return row
  }
  const settled = () => new Promise((resolve) => setTimeout(resolve))

  it('rises above a dialog opened while a message shows and comes down when it closes', async () => {
    const stack = document.body.appendChild(document.createElement('div'))
    stack.appendChild(document.createElement('div'))
    const placed: number[] = []
    stop = keepStackPlaced(stack, (px) => placed.push(px))
    expect(placed).toEqual([12])

    const dialog = document.body.appendChild(buttonRow(innerHeight - 40))
    await settled()
    expect(placed.at(-1)).toBe(48)
    dialog.remove()
    await settled()
    expect(placed.at(-1)).toBe(12)
  })

  it('an empty stack is not placed until a message comes, then above the open dialog', async () => {
    const stack = document.body.appendChild(document.createElement('div'))
    const placed: number[] = []
    stop = keepStackPlaced(stack, (px) => placed.push(px))
    document.body.appendChild(buttonRow(innerHeight - 45))
    await settled()
    expect(placed).toEqual([])
    stack.appendChild(document.createElement('div'))
    await settled()
    expect(placed).toEqual([53])
  })
})
