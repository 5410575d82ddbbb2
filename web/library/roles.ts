// Category roles and the rights behind every entry of the browser's context
// menus. Components ask here; none decides a right itself. Groups and phrases
// carry their rights from the service in `permissions`; a record without them
// has none.
import type { Category, Group, Permissions, Phrase } from '../api/types'

export const ROLES = {
  VIEWER: 'viewer',
  EDITOR: 'editor',
  MANAGER: 'manager',
  CREATOR: 'creator',
} as const

export const ROLE_LEVELS: Readonly<Record<string, number>> = {
  [ROLES.VIEWER]: 1,
  [ROLES.EDITOR]: 2,
  [ROLES.MANAGER]: 3,
  [ROLES.CREATOR]: 4,
}

type CategoryLike = Pick<Category, 'role' | 'source'> | null | undefined

/** The rank of a role; 0 when missing or unknown. */
export function getRoleLevel(role: unknown): number {
  return typeof role === 'string' && Object.prototype.hasOwnProperty.call(ROLE_LEVELS, role) ? ROLE_LEVELS[role] : 0
}

export function hasRoleAtLeast(role: unknown, required: unknown): boolean {
  return getRoleLevel(role) >= getRoleLevel(required)
}

export function canManageCategory(category: CategoryLike): boolean {
  if (!category || !category.role) return false
  return hasRoleAtLeast(category.role, ROLES.MANAGER)
}

export function isCategoryCreator(category: CategoryLike): boolean {
  if (!category || !category.role) return false
  return category.role === ROLES.CREATOR
}

/**
 * Whether the user may add or change groups and phrases in the category: an
 * own category always, a shared one as editor or above. No category (null)
 * is the user's default category.
 */
export function canWriteToCategory(category: CategoryLike): boolean {
  if (!category || category.source !== 'shared') return true
  return hasRoleAtLeast(category.role, ROLES.EDITOR)
}

/**
 * Whether the user may put phrases into the group: by its category's role;
 * a group whose category is not known keeps the rights the service gave it.
 */
export function canWriteToGroup(
  group: Pick<Group, 'category_id' | 'permissions'>,
  categories: readonly Category[],
): boolean {
  if (!group.category_id) return true
  const category = categories.find((c) => c.id === group.category_id)
  return category ? canWriteToCategory(category) : recordRights(group).canEdit
}

export interface MenuEntry<K extends string> {
  key: K
  enabled: boolean
}

export type CategoryMenuKey = 'share' | 'members' | 'addGroup' | 'rename' | 'delete'
export type GroupMenuKey = 'addPhrase' | 'renameGroup' | 'deleteSelected' | 'deleteGroup'
export type PhraseMenuKey = 'edit' | 'pinToTop' | 'delete' | 'moveTo' | 'copyTo'

/**
 * The category menu's entries in menu order. Share and Members exist only for
 * a signed-in user; a category that is not in the store disables everything.
 */
export function categoryMenuEntries(category: CategoryLike, signedIn: boolean): MenuEntry<CategoryMenuKey>[] {
  const owned = category?.source === 'owned'
  const noRole = !category?.role
  const creator = isCategoryCreator(category)
  const manage = owned || noRole || canManageCategory(category)
  const rights: Record<CategoryMenuKey, boolean> = {
    share: owned || noRole || creator,
    members: owned || creator || canManageCategory(category),
    addGroup: manage,
    rename: manage,
    delete: owned || creator,
  }
  const keys: CategoryMenuKey[] = signedIn
    ? ['share', 'members', 'addGroup', 'rename', 'delete']
    : ['addGroup', 'rename', 'delete']
  return keys.map((key) => ({ key, enabled: category ? rights[key] : false }))
}

/** The record's own rights; absent or broken rights are all false. */
export function recordRights(record: Pick<Group | Phrase, 'permissions'> | null | undefined): Permissions {
  const p = record?.permissions as Partial<Permissions> | undefined
  return { canView: p?.canView === true, canEdit: p?.canEdit === true, canDelete: p?.canDelete === true }
}

export function groupMenuEntries(group: Pick<Group, 'permissions'> | null | undefined): MenuEntry<GroupMenuKey>[] {
  const { canEdit, canDelete } = recordRights(group)
  return [
    { key: 'addPhrase', enabled: canEdit },
    { key: 'renameGroup', enabled: canEdit },
    { key: 'deleteSelected', enabled: canDelete },
    { key: 'deleteGroup', enabled: canDelete },
  ]
}

export function phraseMenuEntries(phrase: Pick<Phrase, 'permissions'> | null | undefined): MenuEntry<PhraseMenuKey>[] {
  const { canView, canEdit, canDelete } = recordRights(phrase)
  return [
    { key: 'edit', enabled: canEdit },
    { key: 'pinToTop', enabled: canEdit },
    { key: 'delete', enabled: canDelete },
    { key: 'moveTo', enabled: canEdit },
    { key: 'copyTo', enabled: canView },
  ]
}
