import { describe, expect, it } from 'vitest'
import {
  canManageCategory,
  categoryMenuEntries,
  getRoleLevel,
  groupMenuEntries,
  hasRoleAtLeast,
  isCategoryCreator,
  phraseMenuEntries,
} from './roles'

const enabledKeys = (entries: { key: string; enabled: boolean }[]) => entries.filter((e) => e.enabled).map((e) => e.key)

describe('role ranks', () => {
  it.each([
    ['viewer', 1],
    ['editor', 2],
    ['manager', 3],
    ['creator', 4],
    ['owner', 0],
    ['Creator', 0],
    ['toString', 0],
    [undefined, 0],
    [3, 0],
  ])('%s ranks %s', (role, level) => {
    expect(getRoleLevel(role)).toBe(level)
  })

  it.each([
    ['manager', 'manager', true],
    ['creator', 'manager', true],
    ['editor', 'manager', false],
    ['unknown', 'viewer', false],
    ['viewer', 'unknown', true],
  ])('%s at least %s: %s', (role, required, expected) => {
    expect(hasRoleAtLeast(role, required)).toBe(expected)
  })

  it.each([
    [null, false, false],
    [{ source: 'owned' }, false, false],
    [{ source: 'shared', role: 'editor' }, false, false],
    [{ source: 'shared', role: 'manager' }, true, false],
    [{ source: 'shared', role: 'creator' }, true, true],
  ] as const)('manage and creator of %j', (category, manage, creator) => {
    expect(canManageCategory(category)).toBe(manage)
    expect(isCategoryCreator(category)).toBe(creator)
  })
})

describe('category menu over source, role and sign-in', () => {
  it.each([
    { source: 'shared', role: 'viewer', signedIn: true, enabled: [] },
    { source: 'shared', role: 'editor', signedIn: true, enabled: [] },
    { source: 'shared', role: 'manager', signedIn: true, enabled: ['members', 'addGroup', 'rename'] },
    {
      source: 'shared',
      role: 'creator',
      signedIn: true,
      enabled: ['share', 'members', 'addGroup', 'rename', 'delete'],
    },
    { source: 'shared', role: 'stranger', signedIn: true, enabled: [] },
    { source: 'shared', role: undefined, signedIn: true, enabled: ['share', 'addGroup', 'rename'] },
    { source: 'owned', role: 'viewer', signedIn: true, enabled: ['share', 'members', 'addGroup', 'rename', 'delete'] },
    { source: 'owned', role: undefined, signedIn: true, enabled: ['share', 'members', 'addGroup', 'rename', 'delete'] },
    { source: 'owned', role: undefined, signedIn: false, enabled: ['addGroup', 'rename', 'delete'] },
    { source: 'shared', role: 'manager', signedIn: false, enabled: ['addGroup', 'rename'] },
    { source: undefined, role: undefined, signedIn: true, enabled: ['share', 'addGroup', 'rename'] },
  ])('$source / $role / signed in $signedIn', ({ source, role, signedIn, enabled }) => {
    const entries = categoryMenuEntries({ source, role } as never, signedIn)
    expect(entries.map((e) => e.key)).toEqual(
      signedIn ? ['share', 'members', 'addGroup', 'rename', 'delete'] : ['addGroup', 'rename', 'delete'],
    )
    expect(enabledKeys(entries)).toEqual(enabled)
  })

  it('a category missing from the store disables every entry', () => {
    expect(enabledKeys(categoryMenuEntries(undefined, true))).toEqual([])
    expect(categoryMenuEntries(undefined, false)).toHaveLength(3)
  })
})

describe('group and phrase menus over permissions', () => {
  it.each([
    { permissions: undefined, group: [], phrase: [] },
    { permissions: { canView: true, canEdit: false, canDelete: false }, group: [], phrase: ['copyTo'] },
    {
      permissions: { canView: true, canEdit: true, canDelete: false },
      group: ['addPhrase', 'renameGroup'],
      phrase: ['edit', 'pinToTop', 'moveTo', 'copyTo'],
    },
    {
      permissions: { canView: false, canEdit: false, canDelete: true },
      group: ['deleteSelected', 'deleteGroup'],
      phrase: ['delete'],
    },
    {
      permissions: { canView: 'yes', canEdit: 1, canDelete: null },
      group: [],
      phrase: [],
    },
  ])('permissions $permissions', ({ permissions, group, phrase }) => {
    expect(enabledKeys(groupMenuEntries({ permissions } as never))).toEqual(group)
    expect(enabledKeys(phraseMenuEntries({ permissions } as never))).toEqual(phrase)
    expect(phraseMenuEntries({ permissions } as never).map((e) => e.key)).toEqual([
      'edit',
      'pinToTop',
      'delete',
      'moveTo',
      'copyTo',
    ])
  })
})
