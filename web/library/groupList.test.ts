import { describe, expect, it } from 'vitest'
import { category, group, phrase } from '../stores/scriptedStore.testkit'
import {
  browsingEntries,
  ownedCategories,
  searchEntries,
  sharedCategories,
  writableCategories,
  writableGroups,
} from './groupList'

const shape = (entries: ReturnType<typeof browsingEntries>) =>
  entries.map((e) => [e.groupId, e.phrases.map((p) => p.id)])

describe('browsing', () => {
  const groups = [
    group('g2', { category_id: 'c1', sort_order: 2 }),
    group('g1', { category_id: 'c1', sort_order: 1 }),
    group('gx', { category_id: 'c2', sort_order: 0 }),
    group('gn', { category_id: null, sort_order: 5 }),
    group('ge', { category_id: '' as never }),
    { ...group('gm', { category_id: 'c1' }), sort_order: undefined } as never,
  ]
  const phrases = [
    phrase('p1', { group_id: 'g1' }),
    phrase('p2', { group_id: 'g2' }),
    phrase('p3', { group_id: 'g1' }),
    phrase('loose', { group_id: null }),
    phrase('stray', { group_id: 'unknown' }),
    phrase('other', { group_id: 'gx' }),
  ]
  it.each([
    {
      selected: 'c1',
      expected: [
        ['gm', []],
        ['g1', ['p1', 'p3']],
        ['g2', ['p2']],
      ],
    },
    {
      selected: null,
      expected: [
        ['ge', []],
        ['gn', []],
      ],
    },
    { selected: 'c2', expected: [['gx', ['other']]] },
    { selected: 'deleted', expected: [] },
  ])('category $selected', ({ selected, expected }) => {
    expect(shape(browsingEntries(groups, phrases, selected))).toEqual(expected)
  })
})

describe('searching', () => {
  const groups = [
    group('g2', { category_id: 'c1', sort_order: 2 }),
    group('g1', { category_id: 'c2', sort_order: 1 }),
    group('empty', { sort_order: 0 }),
  ]
  // The store's phrases in the store's order; the search answers some of them in its own order.
  const stored = [
    phrase('e', { group_id: 'g2' }),
    phrase('a', { group_id: 'g2' }),
    phrase('c', { group_id: 'g1' }),
    phrase('b', { group_id: 'unknown' }),
    phrase('d', { group_id: null }),
    phrase('unfound', { group_id: 'g1' }),
  ]
  const found = (...ids: string[]) => ids.map((id) => phrase(id, { title: 'an older copy' }))
  it.each([
    {
      name: 'groups of every category by order, hits in the store order, ungrouped first, unknown left out',
      results: found('a', 'b', 'c', 'd', 'e'),
      expected: [
        ['default', ['d']],
        ['g1', ['c']],
        ['g2', ['e', 'a']],
      ],
    },
    { name: 'only ungrouped hits', results: found('d'), expected: [['default', ['d']]] },
    { name: 'a hit the store no longer holds', results: found('gone', 'c'), expected: [['g1', ['c']]] },
    { name: 'no results', results: [], expected: [] },
  ])('$name', ({ results, expected }) => {
    expect(shape(searchEntries(groups, stored, results))).toEqual(expected)
  })
  it("draws the store's records, not the search's copies", () => {
    const [entry] = searchEntries(groups, stored, found('c'))
    expect(entry.phrases[0]).toBe(stored[2])
  })
})

describe('category bar order', () => {
  const categories = [
    category('s2', { source: 'shared', sort_order: 2 }),
    category('o2', { source: 'owned', sort_order: 2 }),
    category('s1', { source: 'shared', sort_order: 1 }),
    category('o1', { source: 'owned', sort_order: 1 }),
    category('nosource', { source: undefined, sort_order: 0 }),
  ]
  it('owned (anything not shared) and shared, each by order', () => {
    expect(ownedCategories(categories).map((c) => c.id)).toEqual(['nosource', 'o1', 'o2'])
    expect(sharedCategories(categories).map((c) => c.id)).toEqual(['s1', 's2'])
  })
})

describe('picker order', () => {
  const categories = [
    category('shared-editor', { source: 'shared', role: 'editor', sort_order: 1 }),
    category('shared-viewer', { source: 'shared', role: 'viewer', sort_order: 0 }),
    category('own-b', { source: 'owned', sort_order: 2 }),
    category('own-a', { source: 'owned', sort_order: 1 }),
  ]
  const groups = [
    group('in-shared', { category_id: 'shared-editor', sort_order: 0 }),
    group('viewer-only', { category_id: 'shared-viewer', sort_order: 0 }),
    group('b-2', { category_id: 'own-b', sort_order: 2 }),
    group('b-1', { category_id: 'own-b', sort_order: 1 }),
    group('a-1', { category_id: 'own-a', sort_order: 1 }),
    group('gone-category', {
      category_id: 'deleted',
      sort_order: 0,
      permissions: { canView: true, canEdit: true, canDelete: true },
    }),
    group('default-2', { category_id: null, sort_order: 2 }),
    group('default-1', { category_id: null, sort_order: 1 }),
  ]

  it("the default category's groups, then each category's in the bar's order, each by sort order; never a viewer's", () => {
    expect(writableGroups(groups, categories).map((g) => g.id)).toEqual([
      'default-1',
      'default-2',
      'a-1',
      'b-1',
      'b-2',
      'in-shared',
      'gone-category',
    ])
    expect(writableCategories(categories).map((c) => c.id)).toEqual(['own-a', 'own-b', 'shared-editor'])
  })
})
