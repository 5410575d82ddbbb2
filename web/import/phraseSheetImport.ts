// The spreadsheet path of the library import: rows of a phrase sheet
// (category, group, title, text; the first row holds headings) become
// categories, groups and phrases. A row without a category goes to the
// default category, so a sheet written by the export comes back whole.
import type { Category, Group, PhraseInput } from '../api/types'
import { t } from '../i18n'
import type { ImportContext, ImportCounts } from './importTarget'
import { showImportResult } from './importResult'
import { createPhrases, newPhrases, withSkipped } from './phraseCreation'
import { createCount, createStep, CreationNotConfirmed, notConfirmedCounts, type StepItem } from './importService'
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

// The row's library category: null for the default one, undefined when its
// category could not be made.
const categoryIdOf = (row: PreparedRow, categoryMap: Map<string, string>) =>
  row.categoryName === null ? null : (categoryMap.get(row.categoryName) ?? undefined)

interface GroupPair {
  categoryId: string | null
  groupName: string
}

// The library category of each category name of the rows.
async function resolveCategories(
  rows: PreparedRow[],
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<Map<string, string>> {
  const { library, showToast } = context
  const names = [...new Set(rows.flatMap((r) => (r.categoryName === null ? [] : [r.categoryName])))]
  const items = names.map((name): StepItem<Category> => ({
    key: name,
    existing: () => library.categories.find((c) => c.name === name),
    create: () => library.addCategory({ name, color: '' }),
    failureLine: 'Failed to import a category:',
  }))
  const count = createCount(items)
  if (count > 0) showToast(t('toast.creatingCategories', { count }), 'info')
  const records = await createStep(items, library, localSaves)
  const map = new Map<string, string>()
  records.forEach((record, index) => record && map.set(names[index], record.id))
  return map
}

// The library group of each pair of category and group name.
async function resolveGroups(
  pairs: Map<string, GroupPair>,
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<Map<string, string>> {
  const { library, showToast } = context
  const keys = [...pairs.keys()]
  const items = [...pairs.entries()].map(([key, { categoryId, groupName }]): StepItem<Group> => ({
    key,
    existing: () => library.groups.find((g) => g.name === groupName && (g.category_id ?? null) === categoryId),
    create: () => library.addGroup({ name: groupName, color: '', category_id: categoryId }),
    failureLine: 'Failed to import a group:',
  }))
  const count = createCount(items)
  if (count > 0) showToast(t('toast.creatingGroups', { count }), 'info')
  const records = await createStep(items, library, localSaves)
  const map = new Map<string, string>()
  records.forEach((record, index) => record && map.set(keys[index], record.id))
  return map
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
  let groupMap: Map<string, string>
  let categoryMap: Map<string, string>
  context.showToast(t('toast.importChecking'), 'info')
  try {
    await library.readLibraryFromService()
    localSaves.check()
    categoryMap = await resolveCategories(kept, context, localSaves)
    const pairs = new Map<string, GroupPair>()
    for (const row of kept) {
      const categoryId = categoryIdOf(row, categoryMap)
      if (categoryId !== undefined)
        pairs.set(pairKey(categoryId, row.groupName), { categoryId, groupName: row.groupName })
    }
    groupMap = await resolveGroups(pairs, context, localSaves)
    localSaves.check()
  } catch (error) {
    if (error instanceof CreationNotConfirmed) return notConfirmedCounts(error.outcome, kept.length)
    if (error instanceof StoppedByLocalSave)
      return { successCount: 0, failCount: 0, unconfirmedCount: kept.length, stoppedBy: error.failure }
    throw error
  }

  let unplaced = 0
  const prepared: PhraseInput[] = []
  for (const row of kept) {
    const categoryId = categoryIdOf(row, categoryMap)
    const groupId = categoryId === undefined ? undefined : groupMap.get(pairKey(categoryId, row.groupName))
    // Left out because its category or group could not be made.
    if (groupId === undefined) unplaced++
    else prepared.push({ title: row.title, text: row.text, group_id: groupId, title_color: null, hotkey: null })
  }
  const fresh = newPhrases(prepared, library, 'never')
  const created = await createPhrases(fresh.inputs, context, 'Failed to import a phrase:', localSaves)
  return withSkipped({ ...created, failCount: unplaced + created.failCount }, fresh)
}
