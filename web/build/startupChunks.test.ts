import type { GetManualChunk, ModuleInfo } from 'rollup'
import { describe, expect, it } from 'vitest'
import { startupChunks } from './startupChunks'

// A small module graph: two pages, a part the main page loads on first use,
// a package both pages use and one that only the part uses, and a module of
// the toolbar page that the main page loads on first use.
const graph: Record<string, { entry?: boolean; imports?: string[]; dynamic?: string[] }> = {
  '/web/index.html': { entry: true, imports: ['/web/main.ts'] },
  '/web/toolbar.html': { entry: true, imports: ['/web/selection/toolbar-entry.ts'] },
  '/web/main.ts': { imports: ['/web/node_modules/vue/index.js', '/web/i18n/index.ts', '/web/stores/app.ts'] },
  '/web/selection/toolbar-entry.ts': {
    imports: ['/web/node_modules/vue/index.js', '/web/i18n/index.ts', '/web/account/refreshToken.ts'],
  },
  '/web/stores/app.ts': {
    imports: ['/web/i18n/index.ts'],
    dynamic: ['/web/settings/SettingsTab.vue', '/web/account/refreshToken.ts'],
  },
  '/web/account/refreshToken.ts': {},
  '/web/i18n/index.ts': {},
  '/web/node_modules/vue/index.js': {},
  '/web/settings/SettingsTab.vue': { imports: ['/web/node_modules/xlsx/index.js', '/web/stores/app.ts'] },
  '/web/node_modules/xlsx/index.js': {},
}

function chunkOf(id: string, assign = startupChunks()): ReturnType<GetManualChunk> {
  const getModuleInfo = (m: string) => {
    const node = graph[m]
    if (!node) return null
    return { id: m, isEntry: !!node.entry, importedIds: node.imports ?? [], dynamicallyImportedIds: node.dynamic ?? [] } as unknown as ModuleInfo
  }
  return assign(id, { getModuleIds: () => Object.keys(graph)[Symbol.iterator](), getModuleInfo })
}

describe('startupChunks', () => {
  it.each([
    ['/web/main.ts', 'start-index'],
    ['/web/stores/app.ts', 'start-index'],
    ['/web/i18n/index.ts', 'start-index-toolbar'],
    ['/web/node_modules/vue/index.js', 'start-index-toolbar-lib'],
    ['/web/selection/toolbar-entry.ts', 'start-toolbar'],
    // Beside the toolbar's entry chunk, whose start-up code the main page's
    // load on first use would otherwise run.
    ['/web/account/refreshToken.ts', 'start-toolbar-shared'],
  ])('puts %s, imported at start-up, into %s', (id, chunk) => {
    expect(chunkOf(id)).toBe(chunk)
  })

  it.each([
    ['/web/settings/SettingsTab.vue', 'reached only through a load on first use'],
    ['/web/node_modules/xlsx/index.js', 'reached only through a load on first use'],
  ])('leaves %s, %s, to the bundler', (id) => {
    expect(chunkOf(id)).toBeNull()
  })
})
