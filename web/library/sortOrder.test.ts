import { describe, expect, it } from 'vitest'
import { bySortOrder } from './sortOrder'

describe('bySortOrder', () => {
  it('a missing order counts as 0 and ties keep their order', () => {
    const list = [{ id: 'a', sort_order: 1 }, { id: 'b' }, { id: 'c', sort_order: 0 }, { id: 'd', sort_order: 'x' }]
    expect(bySortOrder(list).map((r) => r.id)).toEqual(['b', 'c', 'd', 'a'])
  })
})
