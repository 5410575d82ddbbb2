import { describe, expect, it } from 'vitest'
import { nextStackOrder, stackBottom } from './messageStack'

const rowAt = (top: number) => ({ getBoundingClientRect: () => ({ top }) }) as Element

describe('the message stack', () => {
  it.each([
    { name: 'no dialog: the foot of the window', rows: [], bottom: 12 },
    { name: "above a tall dialog's buttons", rows: [540], bottom: 68 },
    { name: 'above the highest of two button rows', rows: [540, 400], bottom: 208 },
    { name: 'a button row at the very foot still leaves the edge gap', rows: [600], bottom: 12 },
  ])('$name', ({ rows, bottom }) => {
    expect(stackBottom(rows.map(rowAt), 600)).toBe(bottom)
  })

  it('puts each newly shown message above the earlier ones', () => {
    const first = nextStackOrder()
    expect(nextStackOrder()).toBeLessThan(first)
  })
})
