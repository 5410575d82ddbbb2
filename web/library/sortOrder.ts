// The one order of categories, groups and phrases.
const orderOf = (record: { sort_order?: unknown }) => (typeof record.sort_order === 'number' ? record.sort_order : 0)

/** Records by `sort_order` ascending, a missing value counting as 0; ties keep their order. */
export function bySortOrder<T extends { sort_order?: unknown }>(records: readonly T[]): T[] {
  return records
    .map((record, index) => ({ record, index }))
    .sort((a, b) => orderOf(a.record) - orderOf(b.record) || a.index - b.index)
    .map((e) => e.record)
}

// The list sorted by sort_order with the record added, as sorting the list
// with the record at its end would give. A sorted list (the usual case) takes
// the record after every record of the same or a lower number, without a
// sort of the whole list: an import adds a thousand records one by one.
export function withRecordAdded<T extends { sort_order?: unknown }>(list: T[], record: T): T[] {
  for (let i = 1; i < list.length; i++)
    if (orderOf(list[i - 1]) > orderOf(list[i])) return bySortOrder([...list, record])
  let at = list.length
  while (at > 0 && orderOf(list[at - 1]) > orderOf(record)) at--
  return [...list.slice(0, at), record, ...list.slice(at)]
}
