// The JSON path of the library import: check a parsed backup, then add its
// categories, groups and phrases to the library. It only adds; records that
// exist already under the same name (and, for groups, the same category) are
// reused, and a phrase whose text already stands in its group is skipped.
import type { Group, PhraseInput } from '../api/types'
import { isAcceptedHotkey } from '../hotkeys/hotkeyRule'
import { formatCount, t } from '../i18n'
import type { CreationFailure, ImportContext, ImportCounts } from './importTarget'
import { createPhrases, keepFileOrder, newPhrases, readTargetGroups, withSkipped } from './phraseCreation'
import {
  createCount,
  createStep,
  CreationNotConfirmed,
  notConfirmedCounts,
  notCreatedTally,
  type StepItem,
  type StepResult,
} from './importService'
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
  // A value that is no object, or one without a phrase list, is no backup
  // (a list at the top, another program's JSON).
  if (typeof data !== 'object' || data === null) return fail(t('settings.validation.notABackup'))
  const backup = data as Entry
  if (!hasMember(backup, 'phrases')) return fail(t('settings.validation.notABackup'))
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

// A step's outcome: the file's ids mapped to the library's, and the file's
// ids whose record could not be created, with its name and why.
interface StepOutcome {
  map: Map<string, string>
  failed: Map<string, { key: string; name: string; failure: CreationFailure }>
}

// Runs a step of categories or groups: its "Creating" toast only when it
// creates something, then the file order for what it created.
async function importStep<T extends { id: string; sort_order?: number }>(
  entries: Entry[],
  items: (StepItem<T> & { name: string })[],
  toast: (count: number) => string,
  reorder: (created: T[]) => Promise<void>,
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<StepOutcome> {
  const count = createCount(items)
  if (count > 0) context.showToast(toast(count), 'info')
  const before = new Set(items.map((item) => item.existing()?.id))
  const results = await createStep(items, context.library, localSaves)
  const outcome: StepOutcome = { map: new Map(), failed: new Map() }
  const created: T[] = []
  results.forEach((result, index) => {
    const fileId = textOf(entries[index], 'id')
    if ('failure' in result) {
      const { key, name } = items[index]
      if (fileId !== undefined) outcome.failed.set(fileId, { key, name, failure: result.failure })
      return
    }
    const { record } = result
    if (!before.has(record.id) && !created.some((c) => c.id === record.id)) created.push(record)
    if (fileId !== undefined) outcome.map.set(fileId, record.id)
  })
  localSaves.check()
  await reorder(created)
  return outcome
}

function importCategories(entries: Entry[], context: ImportContext, localSaves: LocalSaveWatch) {
  const { library } = context
  const items = entries.map((entry) => {
    const name = textOf(entry, 'name') || t('settings.validation.unnamedCategory')
    return {
      name,
      key: name,
      existing: () => library.categories.find((c) => c.name === name),
      create: () => library.addCategory({ name, color: textOf(entry, 'color') ?? '' }),
      failureLine: 'Failed to import a category:',
    }
  })
  return importStep(
    entries,
    items,
    (count) => t('toast.creatingCategories', { count: formatCount(count) }),
    (created) =>
      keepFileOrder(
        created,
        (pairs) => library.reorderCategories(pairs),
        () => null,
      ),
    context,
    localSaves,
  )
}

function importGroups(
  entries: Entry[],
  categoryMap: Map<string, string>,
  context: ImportContext,
  localSaves: LocalSaveWatch,
) {
  const { library } = context
  const items = entries.map((entry) => {
    const name = textOf(entry, 'name') || t('settings.validation.unnamedGroup')
    const fileCategory = textOf(entry, 'category_id')
    const categoryId = (fileCategory !== undefined && categoryMap.get(fileCategory)) || null
    return {
      name,
      key: JSON.stringify([name, categoryId]),
      existing: () => library.groups.find(sameGroup(name, categoryId)),
      create: () => library.addGroup({ name, color: textOf(entry, 'color') ?? '', category_id: categoryId }),
      failureLine: 'Failed to import a group:',
    }
  })
  return importStep(
    entries,
    items,
    (count) => t('toast.creatingGroups', { count: formatCount(count) }),
    (created) =>
      keepFileOrder(
        created,
        (pairs) => library.reorderGroups(pairs),
        (group) => group.category_id ?? null,
      ),
    context,
    localSaves,
  )
}

// The group of a backup without groups, in the default category. Its refusal
// is not caught: failing to make it ends the import. A failure of the
// service that left no group answers why, and the phrases stay out.
async function importedPhrasesGroup(
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<StepResult<Group> & { name: string }> {
  const { library } = context
  const name = t('settings.validation.importedPhrases')
  const item: StepItem<Group> = {
    key: name,
    existing: () => library.groups.find(sameGroup(name, null)),
    create: () => library.addGroup({ name, color: '#3B82F6', category_id: null }),
  }
  const [result] = await createStep([item], library, localSaves)
  return { ...result, name }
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

// Where the phrases of a backup go: the library group of each file group,
// the file groups that could not be made, and the group of a backup
// without groups (or why it could not be made).
interface PhraseTargets {
  // The groups the library held before the import made any.
  heldGroups: ReadonlySet<string>
  groups: StepOutcome
  imported?: StepResult<Group> & { name: string }
}

// A phrase whose text already stands in its target group, in the library or
// earlier in this file, is skipped; the others are created, several at once.
// A phrase of a group that could not be made is left out and counted for it.
async function importPhrases(
  entries: Entry[],
  targets: PhraseTargets,
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<ImportCounts> {
  const { library } = context
  const { map, failed } = targets.groups
  const imported = targets.imported
  const defaultGroupId = imported && 'record' in imported ? imported.record.id : undefined
  const notCreated = notCreatedTally()
  if (imported && 'failure' in imported) {
    for (const _entry of entries) notCreated.leaveOut('imported', 'group', imported.name, imported.failure)
    return notCreated.addTo({ successCount: 0, failCount: 0 })
  }
  let unplaced = 0
  const candidates: PhraseInput[] = []
  for (const entry of entries) {
    const fileGroup = textOf(entry, 'group_id')
    const lost = fileGroup !== undefined ? failed.get(fileGroup) : undefined
    if (lost) {
      notCreated.leaveOut(lost.key, 'group', lost.name, lost.failure)
      continue
    }
    const groupId = (fileGroup !== undefined && map.get(fileGroup)) || defaultGroupId || library.groups[0]?.id
    if (!groupId) {
      unplaced++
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
  if (unplaced > 0) console.error(`Failed to import ${unplaced} phrases: the library has no group to put them in`)
  await readTargetGroups(candidates, targets.heldGroups, library)
  const fresh = newPhrases(candidates, library)
  const counts = await createPhrases(fresh.inputs, context, 'Failed to import a phrase:', localSaves)
  return notCreated.addTo(withSkipped({ ...counts, failCount: counts.failCount + unplaced }, fresh))
}

// Expects a backup that passed validateBackupFile. Matches against the
// service's lists as read now, so that a second run after an interrupted
// one creates only what is missing. A local write that fails before the
// phrases are sent stops the import with none of them sent.
export async function applyBackupFile(data: unknown, context: ImportContext): Promise<ImportCounts> {
  const backup = data as Entry
  const { library, showToast } = context
  const phrases = entriesOf(backup, 'phrases')
  const localSaves = watchLocalSaves(library)
  showToast(t('toast.importChecking'), 'info')
  try {
    await library.readCategoriesAndGroups()
    localSaves.check()
    const heldGroups = new Set(library.groups.map((group) => group.id))
    const categories = await importCategories(entriesOf(backup, 'categories'), context, localSaves)
    const groups = entriesOf(backup, 'groups')
    const targets: PhraseTargets = {
      heldGroups,
      groups: await importGroups(groups, categories.map, context, localSaves),
    }
    if (!groups.length && phrases.length) targets.imported = await importedPhrasesGroup(context, localSaves)
    localSaves.check()
    return await importPhrases(phrases, targets, context, localSaves)
  } catch (error) {
    if (error instanceof CreationNotConfirmed) return notConfirmedCounts(phrases.length)
    if (error instanceof StoppedByLocalSave)
      return { successCount: 0, failCount: 0, unconfirmedCount: phrases.length, stoppedBy: error.failure }
    throw error
  } finally {
    localSaves.stop()
  }
}
