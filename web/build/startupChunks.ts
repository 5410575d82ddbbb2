import { basename, extname } from 'node:path'
import type { GetManualChunk, GetModuleInfo } from 'rollup'

// The pages' start-up code in a few files: each file is one request to the
// host's asset table before the first screen. A module that pages import
// statically goes into the chunk named after those pages (packages apart from
// our own code); what only the parts loaded on first use import keeps
// Rollup's own chunks. A module of one page's start-up that another page
// loads on first use goes into a chunk of its own beside that page's entry
// chunk: in the entry chunk, the other page's load would run that page's
// start-up code.
export function startupChunks(): GetManualChunk {
  let pagesOf: Map<string, Set<string>> | null = null
  // The pages whose parts loaded on first use reach a module.
  let lazilyBy: Map<string, Set<string>> | null = null

  const mark = (map: Map<string, Set<string>>, id: string, name: string): boolean => {
    const names = map.get(id) ?? new Set<string>()
    if (names.has(name)) return false
    map.set(id, names.add(name))
    return true
  }

  const collect = (getModuleInfo: GetModuleInfo, entry: string): void => {
    const name = basename(entry, extname(entry))
    const pending = [entry]
    const lazy: string[] = []
    while (pending.length > 0) {
      const id = pending.pop()!
      if (!mark(pagesOf!, id, name)) continue
      pending.push(...(getModuleInfo(id)?.importedIds ?? []))
      lazy.push(...(getModuleInfo(id)?.dynamicallyImportedIds ?? []))
    }
    while (lazy.length > 0) {
      const id = lazy.pop()!
      if (!mark(lazilyBy!, id, name)) continue
      const info = getModuleInfo(id)
      lazy.push(...(info?.importedIds ?? []), ...(info?.dynamicallyImportedIds ?? []))
    }
  }

  return (id, { getModuleIds, getModuleInfo }) => {
    if (!pagesOf || !lazilyBy) {
      pagesOf = new Map()
      lazilyBy = new Map()
      for (const entry of getModuleIds()) if (getModuleInfo(entry)?.isEntry) collect(getModuleInfo, entry)
    }
    const names = pagesOf.get(id)
    if (!names) return null
    const elsewhere = names.size === 1 && [...(lazilyBy.get(id) ?? [])].some((page) => !names.has(page))
    return `start-${[...names].sort().join('-')}${elsewhere ? '-shared' : ''}${id.includes('/node_modules/') ? '-lib' : ''}`
  }
}
