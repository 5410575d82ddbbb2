import { basename, extname } from 'node:path'
import type { GetManualChunk, GetModuleInfo } from 'rollup'

// The pages' start-up code in a few files: each file is one request to the
// host's asset table before the first screen. A module that pages import
// statically goes into the chunk named after those pages (packages apart from
// our own code); what only the parts loaded on first use import keeps
// Rollup's own chunks.
export function startupChunks(): GetManualChunk {
  let pagesOf: Map<string, Set<string>> | null = null
  const collect = (getModuleInfo: GetModuleInfo, entry: string, pages: Map<string, Set<string>>): void => {
    const name = basename(entry, extname(entry))
    const pending = [entry]
    while (pending.length > 0) {
      const id = pending.pop()!
      const names = pages.get(id) ?? new Set<string>()
      if (names.has(name)) continue
      pages.set(id, names.add(name))
      pending.push(...(getModuleInfo(id)?.importedIds ?? []))
    }
  }
  return (id, { getModuleIds, getModuleInfo }) => {
    if (!pagesOf) {
      pagesOf = new Map()
      for (const entry of getModuleIds()) if (getModuleInfo(entry)?.isEntry) collect(getModuleInfo, entry, pagesOf)
    }
    const names = pagesOf.get(id)
    if (!names) return null
    return `start-${[...names].sort().join('-')}${id.includes('/node_modules/') ? '-lib' : ''}`
  }
}
