// The entries of the three context menus, with their labels and looks; the
// rights come from the role rules.
import type { Category, Group, Phrase } from '../api/types'
import {
  categoryMenuEntries,
  groupMenuEntries,
  phraseMenuEntries,
  type CategoryMenuKey,
  type GroupMenuKey,
  type PhraseMenuKey,
} from '../library/roles'

export interface MenuItem {
  key: string
  label: string
  enabled: boolean
  tone?: 'danger' | 'warning'
  /** A separator line above this entry. */
  separated?: boolean
  /** Why a disabled entry is disabled, shown on hover. */
  hint?: string
}

type Translate = (key: string) => string

const CATEGORY_LABELS: Record<CategoryMenuKey, string> = {
  share: 'team.share',
  members: 'team.members',
  addGroup: 'groups.addGroup',
  rename: 'categories.rename',
  delete: 'categories.delete',
}
const GROUP_LABELS: Record<GroupMenuKey, string> = {
  addPhrase: 'groups.addPhrase',
  renameGroup: 'groups.renameGroup',
  deleteSelected: 'groups.deleteSelected',
  deleteGroup: 'groups.deleteGroup',
}
const PHRASE_LABELS: Record<PhraseMenuKey, string> = {
  edit: 'phrases.actions.edit',
  pinToTop: 'phrases.actions.pinToTop',
  delete: 'phrases.actions.delete',
  moveTo: 'phrases.actions.moveTo',
  copyTo: 'phrases.actions.copyTo',
}
const TONES: Record<string, MenuItem['tone']> = {
  delete: 'danger',
  deleteGroup: 'danger',
  deleteSelected: 'warning',
}

function items<K extends string>(entries: { key: K; enabled: boolean }[], labels: Record<K, string>, t: Translate) {
  return entries.map((e): MenuItem => ({ key: e.key, label: t(labels[e.key]), enabled: e.enabled, tone: TONES[e.key] }))
}

export function categoryMenuItems(category: Category | undefined, signedIn: boolean, t: Translate): MenuItem[] {
  return items(categoryMenuEntries(category, signedIn), CATEGORY_LABELS, t).map((item) =>
    signedIn && item.key === 'addGroup' ? { ...item, separated: true } : item,
  )
}

// A guest may change nothing, the guide included; a signed-in user is refused
// only where the record's rights allow viewing alone.
const withHints = (list: MenuItem[], signedIn: boolean, t: Translate) =>
  list.map((item) =>
    item.enabled ? item : { ...item, hint: t(signedIn ? 'phrases.viewOnly' : 'phrases.signInToEditGuide') },
  )

export function groupMenuItems(group: Group | undefined, signedIn: boolean, t: Translate): MenuItem[] {
  return withHints(items(groupMenuEntries(group), GROUP_LABELS, t), signedIn, t)
}

export function phraseMenuItems(phrase: Phrase | undefined, signedIn: boolean, t: Translate): MenuItem[] {
  return withHints(items(phraseMenuEntries(phrase), PHRASE_LABELS, t), signedIn, t)
}
