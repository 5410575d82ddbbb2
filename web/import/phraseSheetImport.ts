// The spreadsheet path of the library import: rows of a phrase sheet
// (category, group, title, text; the first row holds headings) become
// categories, groups and phrases. A row without a category goes to the
// default category, so a sheet written by the export comes back whole.
import { t } from '../i18n'
import type { ImportContext, ImportCounts } from './importTarget'
import { showImportResult } from './importResult'
import { createPhrases, importProgress, newPhrases, phraseName, withSkipped } from './phraseCreation'
import { ConnectionDropped, createOrFind, readService } from './importService'
import { StoppedByLocalSave, watchLocalSaves, type LocalSaveWatch } from './localSaveWatch'
import type { PhraseInput } from '../api/types'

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

async function resolveCategories(
  rows: PreparedRow[],
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<Map<string, string>> {
  const { library, showToast } = context
  const names = [...new Set(rows.flatMap((r) => (r.categoryName === null ? [] : [r.categoryName])))]
  showToast(t('toast.creatingCategories', { count: names.length }), 'info')
  const map = new Map<string, string>()
  for (const name of names) {
    localSaves.check()
    const byName = () => library.categories.find((c) => c.name === name)
    const found =
      byName() ??
      (await createOrFind(
        library,
        () => library.addCategory({ name, color: '' }),
        byName,
        `创建类别失败: ${name}`,
        `创建类别后未找到: ${name}`,
      ))
    if (found) map.set(name, found.id)
  }
  return map
}

interface GroupPair {
  categoryId: string | null
  groupName: string
}

async function resolveGroups(
  pairs: Map<string, GroupPair>,
  context: ImportContext,
  localSaves: LocalSaveWatch,
): Promise<Map<string, string>> {
  const { library, showToast } = context
  showToast(t('toast.creatingGroups', { count: pairs.size }), 'info')
  const map = new Map<string, string>()
  for (const [key, { categoryId, groupName }] of pairs) {
    localSaves.check()
    const existing = () => library.groups.find((g) => g.name === groupName && (g.category_id ?? null) === categoryId)
    const found =
      existing() ??
      (await createOrFind(
        library,
        () => library.addGroup({ name: groupName, color: '', category_id: categoryId }),
        existing,
        `创建分组失败: ${groupName}`,
        `创建分组后未找到: ${groupName}`,
      ))
    if (found) map.set(key, found.id)
  }
  return map
}

// Matches categories and groups against the service's lists as they are now;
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
    showImportResult(result, showToast)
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
  const { showToast } = context
  const counts: ImportCounts = { successCount: 0, failCount: 0 }
  let groupMap: Map<string, string>
  let categoryMap: Map<string, string>
  try {
    await readService(context.library)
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
    if (error instanceof ConnectionDropped) return { ...counts, unconfirmedCount: kept.length }
    if (error instanceof StoppedByLocalSave)
      return { ...counts, unconfirmedCount: kept.length, stoppedBy: error.failure }
    throw error
  }

  const prepared: PhraseInput[] = []
  for (const row of kept) {
    const categoryId = categoryIdOf(row, categoryMap)
    const groupId = categoryId === undefined ? undefined : groupMap.get(pairKey(categoryId, row.groupName))
    // Left out because its category or group could not be made.
    if (groupId === undefined) counts.failCount++
    else prepared.push({ title: row.title, text: row.text, group_id: groupId, title_color: null, hotkey: null })
  }
  showToast(t('toast.importingPhrases', { count: prepared.length }), 'info')
  const progress = importProgress(prepared.length, context)
  const fresh = newPhrases(prepared, context.library, 'never')
  for (let i = fresh.inputs.length; i < prepared.length; i++) progress.step()
  const created = await createPhrases(
    fresh.inputs,
    context,
    progress,
    (phrase) => `导入短语失败: ${phraseName(phrase)}`,
    localSaves,
  )
  return withSkipped({ ...created, failCount: counts.failCount + created.failCount }, fresh)
}
