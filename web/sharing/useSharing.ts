// The main window's side of sharing: loading or creating a share code,
// joining by code, and opening the member dialog with the viewer's rights.
import { reactive } from 'vue'
import { shownFailure } from '../api/serviceFailure'
import type { Category, ShareCode } from '../api/types'
import { useLibraryStore } from '../stores/library'
import { isLoginRequired } from '../library/guestRefusal'
import { canManageCategory, isCategoryCreator } from '../library/roles'
import { meansNoCodeYet } from './shareCodeText'
import { createShareCode, getShareCode, joinByShareCode } from './shareRequests'

interface Reports {
  success: (message: string) => void
  error: (message: string) => void
  /** What a guest cannot do, said with the Login button. */
  signInPrompt: (message: string) => void
  t: (key: string) => string
}

const messageOf = (error: unknown) => (error as Error | null)?.message || ''

export function useSharing({ success, error: showError, signInPrompt, t }: Reports) {
  const library = useLibraryStore()
  const state = reactive({
    categoryId: null as string | null,
    category: null as Category | null,
    shareCode: '',
    expireAt: null as string | null,
    shareOpen: false,
    joinOpen: false,
    joining: false,
    membersOpen: false,
  })

  // A guest's refusal asks to log in, in the words of every other such line;
  // any other failure is told by its cause, else by the action's own text.
  const report = (failure: unknown, fallbackKey: string) =>
    isLoginRequired(failure)
      ? signInPrompt(t('teamSharing.shareNeedsSignIn'))
      : showError(shownFailure(failure, t, fallbackKey))

  const take = (answer: ShareCode | null | undefined) => {
    state.shareCode = typeof answer?.code === 'string' ? answer.code : ''
    state.expireAt = typeof answer?.expire_at === 'string' ? answer.expire_at : null
  }

  async function openShare(categoryId: string, category: Category) {
    state.categoryId = categoryId
    state.category = category
    try {
      take(await getShareCode(categoryId))
    } catch (loadError) {
      console.error('Failed to load share code:', loadError)
      if (!meansNoCodeYet(messageOf(loadError))) {
        report(loadError, 'teamSharing.loadCodeFailed')
        return
      }
      try {
        take(await createShareCode(categoryId))
      } catch (createError) {
        console.error('Failed to create share code:', createError)
        report(createError, 'teamSharing.createCodeFailed')
        return
      }
    }
    state.shareOpen = true
  }

  function closeShare() {
    state.shareOpen = false
    state.shareCode = ''
    state.expireAt = null
  }

  async function join(code: string) {
    state.joining = true
    try {
      await joinByShareCode(code)
    } catch (joinError) {
      state.joining = false
      console.error('Failed to join category:', joinError)
      if (isLoginRequired(joinError)) state.joinOpen = false
      report(joinError, 'team.joinFailed')
      return
    }
    state.joining = false
    state.joinOpen = false
    await library.loadCategories(false)
    await library.loadGroups(false)
    await library.loadPhrases(false)
    success(t('team.joinSuccess'))
  }

  function openMembers(categoryId: string, category: Category) {
    state.categoryId = categoryId
    state.category = category
    state.membersOpen = true
  }

  async function membersUpdated() {
    await library.loadCategories(false)
    success(t('teamSharing.membersUpdated'))
  }

  const rights = () => ({
    canManage: canManageCategory(state.category),
    canSetManager: isCategoryCreator(state.category),
  })

  return { state, openShare, closeShare, join, openMembers, membersUpdated, rights }
}
