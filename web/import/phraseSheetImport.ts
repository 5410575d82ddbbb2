// The spreadsheet path of the library import: rows of a phrase sheet
// (category, group, title, text; the first row holds headings) become
// categories, groups and phrases. A row without a category goes to the
// default category, so a sheet written by the export comes back whole.
import type { Category, Group, PhraseInput } from '../api/types'
import { formatCount, t } from '../i18n'
import type { CreationFailure, ImportContext, ImportCounts } from './importTarget'
import { showImportResult } from './importResult'
import { createPhrases, newPhrases, readTargetGroups, withSkipped } from './phraseCreation'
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

import type { SheetRow } from './importParsing'

export type { SheetRow } from './importParsing'

// A non-empty text (spaces count), a number other than 0, or true.
function isFilled(cell: unknown): boolean {
  if (typeof cell === 'string') return cell.length > 0
  if (typeof cell === 'number') return cell !== 0 && !Number.isNaN(cell)
  return cell === true
}

const isBlank = (cell: unknown) =>
  cell === undefined || cell === null || (typeof cell === 'string' && cell.trim() === '')

function cellText(cell: unknown): string {
  if (typeof cell === 'string') return cell
  if (typeof cell === 'number' || typeof cell === 'boolean') return String(cell)
  return ''
}

interface PreparedRow {
  // Null for the default category.
  categoryName: string | null
  groupName: string
  title: string | null
  text: string
}

function prepareRow(row: SheetRow): PreparedRow | null {
  const [category, group, title, text] = row
  if (!isFilled(text)) return null
  if (!isFilled(category) && !isBlank(category)) return null
  const categoryName = isBlank(category) ? null : cellText(category).trim()
  const groupText = cellText(group).trim()
  return {
    categoryName,
    groupName: groupText || categoryName || t('settings.validation.importedPhrases'),
    title: isFilled(title) ? cellText(title).trim() : null,
    text: cellText(text).trim(),
  }
}

const pairKey = (categoryId: string | null, groupName: string) => JSON.stringify([categoryId, groupName])

type Made<Id> = { id: Id } | { failure: CreationFailure }

// What a step made of each name (or pair): the library record's id, or why
// it could not be made.
type Resolved = Map<string, Made<string>>

// The row's library category (null for the default one), or why it could
// not be made.
const categoryOf = (row: PreparedRow, categories: Resolved): Made<string | null> =>
  row.categoryName === null ? { id: null } : categories.get(row.categoryName)!

interface GroupPair {
  categoryId: string | null
  groupName: string
}

function resolvedOf<T extends { id: string }>(keys: string[], results: StepResult<T>[]): Resolved {
  const resolved: Resolved = new Map()
  results.forEach((result, index) =>
    resolved.set(keys[index], 'record' in result ? { id: result.record.id } : { failure: result.failure }),
  )
  return resolved
}

// The library category of each category name of the rows.
async function resolveCategories(
  rows: PreparedRow[],
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<Resolved> {
  const { library, showToast } = context
  const names = [...new Set(rows.flatMap((r) => (r.categoryName === null ? [] : [r.categoryName])))]
  const items = names.map((name): StepItem<Category> => ({
    key: name,
    existing: () => library.categories.find((c) => c.name === name),
    create: () => library.addCategory({ name, color: '' }),
    failureLine: 'Failed to import a category:',
  }))
  const count = createCount(items)
  if (count > 0) showToast(t('toast.creatingCategories', { count: formatCount(count) }), 'info')
  return resolvedOf(names, await createStep(items, library, localSaves))
}

// The library group of each pair of category and group name.
async function resolveGroups(
  pairs: Map<string, GroupPair>,
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<Resolved> {
  const { library, showToast } = context
  const items = [...pairs.entries()].map(([key, { categoryId, groupName }]): StepItem<Group> => ({
    key,
    existing: () => library.groups.find((g) => g.name === groupName && (g.category_id ?? null) === categoryId),
    create: () => library.addGroup({ name: groupName, color: '', category_id: categoryId }),
    failureLine: 'Failed to import a group:',
  }))
  const count = createCount(items)
  if (count > 0) showToast(t('toast.creatingGroups', { count: formatCount(count) }), 'info')
  return resolvedOf([...pairs.keys()], await createStep(items, library, localSaves))
}

// Matches categories and groups against the service's lists as read now;
// every row becomes a phrase, also one whose text already stands in its group.
export async function applyPhraseSheetRows(rows: SheetRow[], context: ImportContext): Promise<ImportCounts> {
  const { showToast } = context
  showToast(t('toast.parsingMarrowkitData'), 'info')
  const kept = rows
    .slice(1)
    .map((row) => (Array.isArray(row) ? prepareRow(row) : null))
    .filter((row): row is PreparedRow => row !== null)
  if (!kept.length) {
    showToast(t('toast.noValidDataRows'), 'error')
    return { successCount: 0, failCount: 0 }
  }
  const localSaves = watchLocalSaves(context.library)
  try {
    const result = await importRows(kept, context, localSaves)
    showImportResult(result, showToast, 'sheet')
    return result
  } finally {
    localSaves.stop()
  }
}

async function importRows(
  kept: PreparedRow[],
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<ImportCounts> {
  const { library } = context
  let groups: Resolved
  let categories: Resolved
  // The groups the library held before the import made any.
  let heldGroups: ReadonlySet<string>
  context.showToast(t('toast.importChecking'), 'info')
  try {
    await library.readCategoriesAndGroups()
    localSaves.check()
    heldGroups = new Set(library.groups.map((group) => group.id))
    categories = await resolveCategories(kept, context, localSaves)
    const pairs = new Map<string, GroupPair>()
    for (const row of kept) {
      const category = categoryOf(row, categories)
      if ('id' in category)
        pairs.set(pairKey(category.id, row.groupName), { categoryId: category.id, groupName: row.groupName })
    }
    groups = await resolveGroups(pairs, context, localSaves)
    localSaves.check()
  } catch (error) {
    if (error instanceof CreationNotConfirmed) return notConfirmedCounts(kept.length)
    if (error instanceof StoppedByLocalSave)
      return { successCount: 0, failCount: 0, unconfirmedCount: kept.length, stoppedBy: error.failure }
    throw error
  }

  // A row whose category or group could not be made is left out, counted
  // for that record.
  const notCreated = notCreatedTally()
  const prepared: PhraseInput[] = []
  for (const row of kept) {
    const category = categoryOf(row, categories)
    if ('failure' in category) {
      notCreated.leaveOut(`category:${row.categoryName}`, 'category', row.categoryName!, category.failure)
      continue
    }
    const key = pairKey(category.id, row.groupName)
    const group = groups.get(key)!
    if ('failure' in group) notCreated.leaveOut(key, 'group', row.groupName, group.failure)
    else prepared.push({ title: row.title, text: row.text, group_id: group.id, title_color: null, hotkey: null })
  }
  await readTargetGroups(prepared, heldGroups, library)
  const fresh = newPhrases(prepared, library, 'never')
  const created = await createPhrases(fresh.inputs, context, 'Failed to import a phrase:', localSaves)
  return notCreated.addTo(withSkipped(created, fresh))
}
