// The dialogs that the browser's menus open and what their answers do: each
// change goes through a store action, and each failure gets its own message
// and log line. Failed form dialogs stay open with what was typed; delete
// confirmations close whatever the outcome.
import { ref } from 'vue'
import { useI18n } from 'vue-i18n'
import type { Category, Group, Phrase, PhraseInput } from '../api/types'
import { useLibraryStore } from '../stores/library'
import { textField, type CategoryForm, type GroupForm, type MoveAnswer, type NewGroup } from '../dialogs/forms'
import { canWriteToCategory } from '../library/roles'
import { ownFailureText } from '../api/serviceFailure'

interface Reports {
  success: (message: string) => void
  error: (message: string) => void
}

export function useLibraryEditing(reports: Reports) {
  const library = useLibraryStore()
  const { t } = useI18n()
  // A failed change: the unreachable text when the service was not reached,
  // else the change's own text.
  const failed = (error: unknown, key: string) => reports.error(ownFailureText(error, t, key))

  const phraseEditor = ref<{ phrase: Phrase | null; defaultGroupId: string | null } | null>(null)
  const phraseToDelete = ref<Phrase | null>(null)
  const groupDialog = ref<{ group: Group | null; categoryId: string | null } | null>(null)
  const groupToDelete = ref<Group | null>(null)
  const categoryDialog = ref<{ category: Category | null } | null>(null)
  const categoryToDelete = ref<Category | null>(null)
  const phraseToMove = ref<Phrase | null>(null)
  const phraseToCopy = ref<Phrase | null>(null)

  // The category the user may only view, if the write goes into one.
  function viewOnlyCategory(categoryId: string | null | undefined): Category | undefined {
    const category = categoryId ? library.categories.find((c) => c.id === categoryId) : undefined
    return category && !canWriteToCategory(category) ? category : undefined
  }
  const categoryOfGroup = (groupId: string | null | undefined) =>
    library.groups.find((g) => g.id === groupId)?.category_id ?? null

  // A write the service refused for a right: the categories are read again,
  // and when the role now allows only viewing, the message names it.
  // The service client, which raised the error, is loaded by then.
  async function roleRefusal(error: unknown, categoryId: () => string | null): Promise<string | null> {
    const { isRefusedRight } = await import('../api/client')
    if (!isRefusedRight(error)) return null
    await library.loadCategories(false)
    const category = viewOnlyCategory(categoryId())
    return category ? t('phrases.viewOnlyTarget', { category: textField(category.name) }) : null
  }

  // A typed new group is created first; when the phrase then fails, the
  // group stays (the editor finds it by its name at the next save) and the
  // message says so. Nothing is written into a category the user may only view.
  async function savePhrase(data: PhraseInput, newGroup: NewGroup | null = null) {
    const editing = phraseEditor.value?.phrase
    const targetCategory = () => (newGroup ? newGroup.category_id : categoryOfGroup(data.group_id))
    const refused = viewOnlyCategory(targetCategory())
    if (refused) {
      reports.error(t('phrases.viewOnlyTarget', { category: textField(refused.name) }))
      return
    }
    let created: Group | null = null
    try {
      if (newGroup) {
        created = (await library.addGroup({ name: newGroup.name, category_id: newGroup.category_id })) as Group
        data = { ...data, group_id: created.id }
      }
      if (editing) await library.updatePhrase(editing.id, data)
      else await library.addPhrase(data)
      phraseEditor.value = null
    } catch (error) {
      console.error(created || !newGroup ? 'Failed to save phrase:' : 'Failed to add group:', error)
      const byRole = await roleRefusal(error, targetCategory)
      if (byRole) reports.error(byRole)
      else if (created) reports.error(t('phrases.groupCreatedPhraseFailed', { name: textField(created.name) }))
      else failed(error, newGroup ? 'groups.createFailed' : 'phrases.saveFailed')
    }
  }

  async function deletePhrase() {
    const phrase = phraseToDelete.value
    phraseToDelete.value = null
    if (!phrase) return
    try {
      await library.deletePhrase(phrase.id)
    } catch (error) {
      console.error('Failed to delete phrase:', error)
      failed(error, 'phrases.deleteFailed')
    }
  }

  async function pinToTop(phrase: Phrase) {
    try {
      await library.pinPhraseToTop(phrase.id)
      reports.success(t('phrases.pinToTopSuccess'))
    } catch (error) {
      console.error('Failed to pin phrase to top:', error)
      failed(error, 'phrases.pinToTopFailed')
    }
  }

  async function saveGroup(form: GroupForm) {
    const dialog = groupDialog.value
    if (!dialog) return
    try {
      if (dialog.group) await library.updateGroup(dialog.group.id, { ...dialog.group, ...form })
      else await library.addGroup({ ...form, category_id: dialog.categoryId ?? form.category_id ?? null })
      groupDialog.value = null
    } catch (error) {
      console.error('Failed to save group:', error)
      failed(error, 'groups.renameFailed')
    }
  }

  async function deleteGroup() {
    const group = groupToDelete.value
    groupToDelete.value = null
    if (!group) return
    try {
      await library.deleteGroup(group.id)
    } catch (error) {
      console.error('Failed to delete group:', error)
      failed(error, 'groups.deleteFailed')
    }
  }

  async function saveCategory(form: CategoryForm) {
    const dialog = categoryDialog.value
    if (!dialog) return
    const verb = dialog.category ? 'update' : 'create'
    try {
      if (dialog.category) await library.updateCategory(dialog.category.id, { ...dialog.category, ...form })
      else await library.addCategory(form)
      categoryDialog.value = null
      reports.success(t(`categories.${verb}Success`))
    } catch (error) {
      console.error('Failed to save category:', error)
      failed(error, `categories.${verb}Failed`)
    }
  }

  async function deleteCategory() {
    const category = categoryToDelete.value
    categoryToDelete.value = null
    if (!category) return
    try {
      await library.deleteCategory(category.id)
      reports.success(t('categories.deleteSuccess'))
    } catch (error) {
      console.error('Failed to delete category:', error)
      failed(error, 'categories.deleteFailed')
    }
  }

  // Move and copy differ only in the store action and their texts.
  const transfers = {
    move: {
      subject: phraseToMove,
      run: (id: string, groupId: string) => library.movePhraseToGroup(id, groupId),
      success: 'phrases.moveSuccess',
      newGroupSuccess: 'phrases.moveToNewGroupSuccess',
      failure: 'phrases.moveFailed',
      log: 'Failed to move phrase:',
      newGroupLog: 'Failed to create group and move phrase:',
    },
    copy: {
      subject: phraseToCopy,
      run: (id: string, groupId: string) => library.copyPhraseToGroup(id, groupId),
      success: 'phrases.copyToGroupSuccess',
      newGroupSuccess: 'phrases.copyToNewGroupSuccess',
      failure: 'phrases.copyFailed',
      log: 'Failed to copy phrase:',
      newGroupLog: 'Failed to create group and copy phrase:',
    },
  } as const

  type TransferKind = keyof typeof transfers

  async function transfer(kind: TransferKind, answer: MoveAnswer) {
    const spec = transfers[kind]
    try {
      await spec.run(answer.phraseId, answer.targetGroupId)
      reports.success(t(spec.success, { groupName: answer.targetGroupName }))
      spec.subject.value = null
    } catch (error) {
      console.error(spec.log, error)
      failed(error, spec.failure)
    }
  }

  async function transferToNewGroup(kind: TransferKind, name: string) {
    const spec = transfers[kind]
    const phrase = spec.subject.value
    if (!phrase) return
    try {
      // Only the name: the service gives the new group its default colour and category.
      const created = (await library.addGroup({ name })) as Group | undefined
      if (!created?.id) throw new Error('The new group was not returned')
      await spec.run(phrase.id, created.id)
      reports.success(t(spec.newGroupSuccess, { groupName: name }))
      spec.subject.value = null
    } catch (error) {
      console.error(spec.newGroupLog, error)
      failed(error, 'groups.createFailed')
    }
  }

  return {
    phraseEditor,
    phraseToDelete,
    groupDialog,
    groupToDelete,
    categoryDialog,
    categoryToDelete,
    phraseToMove,
    phraseToCopy,
    openPhraseEditor: (phrase: Phrase | null, defaultGroupId: string | null = null) =>
      (phraseEditor.value = { phrase: phrase ? { ...phrase } : null, defaultGroupId }),
    openGroupDialog: (group: Group | null, categoryId: string | null = null) =>
      (groupDialog.value = { group: group ? { ...group } : null, categoryId }),
    openCategoryDialog: (category: Category | null) =>
      (categoryDialog.value = { category: category ? { ...category } : null }),
    savePhrase,
    deletePhrase,
    pinToTop,
    saveGroup,
    deleteGroup,
    saveCategory,
    deleteCategory,
    transfer,
    transferToNewGroup,
  }
}
