// A scripted stand-in for the main window's stores in component tests: the
// state members as reactive lists and every action as a mock that the test
// programs. One object answers for the stores a component uses (session,
// library, chat window, delivery, app, start-up, sign-in); tests install it with
//   const scripted = vi.hoisted(() => ({ store: null as unknown }))
//   vi.mock('<path>/stores/session', () => ({ useSessionStore: () => scripted.store }))
//   vi.mock('<path>/stores/library', () => ({ useLibraryStore: () => scripted.store }))
//   vi.mock('<path>/stores/chatWindow', async (original) => ({
//     ...(await original<object>()),
//     useChatWindowStore: () => scripted.store,
//   }))
//   vi.mock('<path>/stores/delivery', async (original) => ({
//     ...(await original<object>()),
//     useDeliveryStore: () => scripted.store,
//   }))
//   vi.mock('<path>/stores/app', () => ({ useAppStore: () => scripted.store }))
// and so on for each store the component uses, and only those.
// Never imported by the program.
import { createPinia } from 'pinia'
import { reactive } from 'vue'
import { vi } from 'vitest'
import type { Category, Group, Phrase, User } from '../api/types'
import { i18n, setInterfaceLocale } from '../i18n'
import { partLoaders } from '../shell/lazyParts'

const actionNames = [
  'searchPhrases',
  'copyToClipboard',
  'sendTextToApp',
  'pasteTextToApp',
  'deliverFileToApp',
  'sendGif',
  'addPhrase',
  'updatePhrase',
  'deletePhrase',
  'pinPhraseToTop',
  'movePhraseToGroup',
  'copyPhraseToGroup',
  'reorderPhrases',
  'addGroup',
  'updateGroup',
  'deleteGroup',
  'reorderGroups',
  'addCategory',
  'updateCategory',
  'deleteCategory',
  'reorderCategories',
  'loadPhrases',
  'loadGroups',
  'loadCategories',
  'signOut',
] as const

export type ActionName = (typeof actionNames)[number]
type Actions = Record<ActionName, ReturnType<typeof vi.fn<(...args: any[]) => Promise<any>>>>

export interface ScriptedState {
  user: User | null
  isLoggedIn: boolean
  categories: Category[]
  groups: Group[]
  phrases: Phrase[]
  attachedApp: { title: string; process_name: string; hwnd: number } | null
  attachedWindowClosed: boolean
  translateSettings: { targetLanguage: string; sendAfterTranslate: boolean }
  listsLoaded: boolean
}

export type ScriptedStore = ScriptedState & Actions

export function scriptedStore(state: Partial<ScriptedState> = {}): ScriptedStore {
  const actions = Object.fromEntries(actionNames.map((name) => [name, vi.fn(async () => undefined)])) as Actions
  actions.searchPhrases.mockResolvedValue([])
  return reactive({
    user: null,
    isLoggedIn: false,
    categories: [],
    groups: [],
    phrases: [],
    attachedApp: null,
    attachedWindowClosed: false,
    translateSettings: { targetLanguage: 'en', sendAfterTranslate: true },
    listsLoaded: true,
    ...state,
    ...actions,
  }) as ScriptedStore
}

export const ALL_RIGHTS = { canView: true, canEdit: true, canDelete: true }

export function category(id: string, fields: Partial<Category> = {}): Category {
  return { id, name: `Category ${id}`, color: '', sort_order: 0, source: 'owned', ...fields }
}

export function group(id: string, fields: Partial<Group> = {}): Group {
  return { id, name: `Group ${id}`, color: '', category_id: null, sort_order: 0, permissions: ALL_RIGHTS, ...fields }
}

export function phrase(id: string, fields: Partial<Phrase> = {}): Phrase {
  return {
    id,
    text: `Text ${id}`,
    title: null,
    title_color: null,
    group_id: null,
    hotkey: null,
    sort_order: 0,
    permissions: ALL_RIGHTS,
    ...fields,
  }
}

/**
 * Mount options with the main window's texts in English, and a fresh state
 * library for the stores the scripted one does not stand in for (the sign-in
 * dialog's).
 */
export function withTexts() {
  setInterfaceLocale('en')
  return { global: { plugins: [i18n, createPinia()] } }
}

/**
 * Fetches every part that the main window loads on first use, so that a test
 * that opens one finds it after the usual flush.
 */
export async function loadLazyParts(): Promise<void> {
  await Promise.all(Object.values(partLoaders).map((load) => load()))
}
