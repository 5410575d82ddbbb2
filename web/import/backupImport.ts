// The JSON path of the library import: check a parsed backup, then add its
// categories, groups and phrases to the library. It only adds; records that
// exist already under the same name (and, for groups, the same category) are
// reused, and a phrase whose text already stands in its group is skipped.
import type { Category, Group, PhraseInput } from '../api/types'
import { isOutcomeUnknown } from '../api/serviceFailure'
import { isAcceptedHotkey } from '../hotkeys/hotkeyRule'
import { t } from '../i18n'
import { logError } from '../settings/errorLine'
import type { ImportContext, ImportCounts } from './importTarget'
import { createPhrases, importProgress, keepFileOrder, newPhrases, withSkipped } from './phraseCreation'
import { ConnectionDropped, createOrFind, findAfterNoAnswer, readService } from './importService'
import { StoppedByLocalSave, watchLocalSaves, type LocalSaveWatch } from './localSaveWatch'

export interface BackupValidation {
  valid: boolean
  message: string
}

type Entry = Record<string, unknown>

const isEntry = (value: unknown): value is Entry => typeof value === 'object' && value !== null && !Array.isArray(value)

const hasMember = (value: object, key: string) => Object.prototype.hasOwnProperty.call(value, key)

// A member of the wrong type counts as missing.
function textOf(entry: Entry, key: string): string | undefined {
  const value = entry[key]
  return typeof value === 'string' ? value : undefined
}

export function validateBackupFile(data: unknown): BackupValidation {
  const fail = (message: string): BackupValidation => ({ valid: false, message })
  if (typeof data !== 'object' || data === null) return fail(t('settings.validation.invalidFormat'))
  const backup = data as Entry
  if (!hasMember(backup, 'phrases')) return fail(t('settings.validation.missingField', { field: 'phrases' }))
  if (!Array.isArray(backup.phrases)) return fail(t('settings.validation.phrasesArrayRequired'))
  if (backup.groups && !Array.isArray(backup.groups)) return fail(t('settings.validation.groupsArrayRequired'))
  if (backup.categories && !Array.isArray(backup.categories))
    return fail(t('settings.validation.categoriesArrayRequired'))
  const broken = backup.phrases.findIndex((phrase) => !isEntry(phrase) || !textOf(phrase, 'text'))
  if (broken >= 0) return fail(t('settings.validation.phraseTextMissing', { index: broken + 1 }))
  return { valid: true, message: t('settings.validation.formatValid') }
}

// The entries of a list member; a missing or falsy member is an empty list,
// and elements that are no records are passed over.
function entriesOf(backup: Entry, key: string): Entry[] {
  const list = backup[key]
  if (!Array.isArray(list)) return []
  const entries = list.filter(isEntry)
  if (entries.length < list.length)
    console.warn(`Skipped ${list.length - entries.length} entries of ${key} that are no records`)
  return entries
}

const sameGroup = (name: string, categoryId: string | null) => (g: Group) =>
  g.name === name && (g.category_id ?? null) === categoryId

async function importCategories(
  entries: Entry[],
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<Map<string, string>> {
  const { library } = context
  const map = new Map<string, string>()
  const created: Category[] = []
  for (const entry of entries) {
    localSaves.check()
    const name = textOf(entry, 'name') || t('settings.validation.unnamedCategory')
    const byName = () => library.categories.find((c: Category) => c.name === name)
    const existing = byName()
    const found =
      existing ??
      (await createOrFind(
        library,
        async () => {
          await library.addCategory({ name, color: textOf(entry, 'color') ?? '' })
          await library.loadCategories()
        },
        byName,
        '创建类别失败:',
      ))
    if (found && !existing) created.push(found)
    const fileId = textOf(entry, 'id')
    if (found && fileId !== undefined) map.set(fileId, found.id)
  }
  localSaves.check()
  await keepFileOrder(created, library.reorderCategories?.bind(library), () => null)
  return map
}

async function importGroups(
  entries: Entry[],
  categoryMap: Map<string, string>,
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<Map<string, string>> {
  const { library } = context
  const map = new Map<string, string>()
  const created: Group[] = []
  for (const entry of entries) {
    localSaves.check()
    const name = textOf(entry, 'name') || t('settings.validation.unnamedGroup')
    const fileCategory = textOf(entry, 'category_id')
    const categoryId = (fileCategory !== undefined && categoryMap.get(fileCategory)) || null
    const existing = () => library.groups.find(sameGroup(name, categoryId))
    const before = existing()
    const found =
      before ??
      (await createOrFind(
        library,
        async () => {
          await library.addGroup({ name, color: textOf(entry, 'color') ?? '', category_id: categoryId })
          await library.loadGroups()
        },
        existing,
        '创建分组失败:',
      ))
    if (found && !before) created.push(found)
    const fileId = textOf(entry, 'id')
    if (found && fileId !== undefined) map.set(fileId, found.id)
  }
  localSaves.check()
  await keepFileOrder(created, library.reorderGroups?.bind(library), (group) => group.category_id ?? null)
  return map
}

// The group of a backup without groups, in the default category; not caught
// here: failing to make it ends the import.
async function importedPhrasesGroup(context: ImportContext): Promise<string | undefined> {
  const { library } = context
  const name = t('settings.validation.importedPhrases')
  const existing = () => library.groups.find(sameGroup(name, null))
  if (existing()) return existing()?.id
  try {
    await library.addGroup({ name, color: '#3B82F6', category_id: null })
  } catch (error) {
    if (!isOutcomeUnknown(error)) throw error
    logError('创建分组失败:', error)
    return (await findAfterNoAnswer(library, existing)).id
  }
  await library.loadGroups()
  return existing()?.id
}

function importedHotkey(entry: Entry): string | null {
  const hotkey = textOf(entry, 'hotkey')
  if (!hotkey) return null
  if (hotkey.trim() && !isAcceptedHotkey(hotkey.trim())) {
    console.warn('Imported hotkey refused, the phrase comes without it:', hotkey)
    return null
  }
  return hotkey
}

// A phrase whose text already stands in its target group, in the library or
// earlier in this file, is skipped; the others are created, several at once.
async function importPhrases(
  entries: Entry[],
  groupMap: Map<string, string>,
  defaultGroupId: string | undefined,
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<ImportCounts> {
  const { library } = context
  const progress = importProgress(entries.length, context)
  let unplaced = 0
  const candidates: PhraseInput[] = []
  for (const entry of entries) {
    const fileGroup = textOf(entry, 'group_id')
    const groupId = (fileGroup !== undefined && groupMap.get(fileGroup)) || defaultGroupId || library.groups[0]?.id
    if (!groupId) {
      unplaced++
      logError('无法确定短语的目标分组:', textOf(entry, 'title') ?? textOf(entry, 'text'))
      progress.step()
      continue
    }
    candidates.push({
      text: textOf(entry, 'text') ?? '',
      title: textOf(entry, 'title') || null,
      title_color: textOf(entry, 'title_color') || null,
      hotkey: importedHotkey(entry),
      group_id: groupId,
    })
  }
  const fresh = newPhrases(candidates, library)
  for (let i = fresh.inputs.length; i < candidates.length; i++) progress.step()
  const counts = await createPhrases(fresh.inputs, context, progress, () => '导入短语失败:', localSaves)
  return withSkipped({ ...counts, failCount: counts.failCount + unplaced }, fresh)
}

// Expects a backup that passed validateBackupFile. Matches against the
// service's lists as they are now, so that a second run after an interrupted
// one creates only what is missing. A local write that fails before the
// phrases are sent stops the import with none of them sent.
export async function applyBackupFile(data: unknown, context: ImportContext): Promise<ImportCounts> {
  const backup = data as Entry
  const { showToast } = context
  const phrases = entriesOf(backup, 'phrases')
  const localSaves = watchLocalSaves(context.library)
  try {
    await readService(context.library)
    localSaves.check()
    const categories = entriesOf(backup, 'categories')
    const groups = entriesOf(backup, 'groups')
    if (categories.length) showToast(t('toast.creatingCategories', { count: categories.length }), 'info')
    const categoryMap = await importCategories(categories, context, localSaves)
    if (groups.length) showToast(t('toast.creatingGroups', { count: groups.length }), 'info')
    const groupMap = await importGroups(groups, categoryMap, context, localSaves)
    const defaultGroupId = !groups.length && phrases.length ? await importedPhrasesGroup(context) : undefined
    localSaves.check()
    if (phrases.length) showToast(t('toast.importingPhrases', { count: phrases.length }), 'info')
    return await importPhrases(phrases, groupMap, defaultGroupId, context, localSaves)
  } catch (error) {
    if (error instanceof ConnectionDropped) return { successCount: 0, failCount: 0, unconfirmedCount: phrases.length }
    if (error instanceof StoppedByLocalSave)
      return { successCount: 0, failCount: 0, unconfirmedCount: phrases.length, stoppedBy: error.failure }
    logError('数据导入过程中发生错误:', error)
    throw error
  } finally {
    localSaves.stop()
  }
}
