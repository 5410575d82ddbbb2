// The one order of categories, groups and phrases.
const orderOf = (record: { sort_order?: unknown }) => (typeof record.sort_order === 'number' ? record.sort_order : 0)

/** Records by `sort_order` ascending, a missing value counting as 0; ties keep their order. */
export function bySortOrder<T extends { sort_order?: unknown }>(records: readonly T[]): T[] {
  return records
    .map((record, index) => ({ record, index }))
    .sort((a, b) => orderOf(a.record) - orderOf(b.record) || a.index - b.index)
    .map((e) => e.record)
}
