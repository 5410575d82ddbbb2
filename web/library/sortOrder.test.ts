import { describe, expect, it } from 'vitest'
import { bySortOrder, withRecordAdded } from './sortOrder'

describe('bySortOrder', () => {
  it('a missing order counts as 0 and ties keep their order', () => {
    const list = [{ id: 'a', sort_order: 1 }, { id: 'b' }, { id: 'c', sort_order: 0 }, { id: 'd', sort_order: 'x' }]
    expect(bySortOrder(list).map((r) => r.id)).toEqual(['b', 'c', 'd', 'a'])
  })
})

type Record = { id: string; sort_order?: number }
const r = (id: string, sort_order?: number): Record => ({ id, sort_order })

describe('withRecordAdded', () => {
  // Whatever the list, the result is that of sorting it with the record at its end.
  it.each<[string, Record[], Record]>([
    ['an empty list', [], r('new', 3)],
    ['a higher number', [r('a', 1), r('b', 2)], r('new', 3)],
    ['a lower number', [r('a', 1), r('b', 2)], r('new', 0)],
    ['an equal number: after the others', [r('a', 1), r('b', 2), r('c', 2), r('d', 3)], r('new', 2)],
    ['no number counts as 0', [r('a'), r('b', 1)], r('new')],
    ['an unsorted list is sorted whole', [r('a', 5), r('b', 1), r('c', 3)], r('new', 2)],
  ])('%s', (_, list, record) => {
    const before = [...list]
    expect(withRecordAdded(list, record)).toEqual(bySortOrder([...list, record]))
    expect(list).toEqual(before)
  })
})
