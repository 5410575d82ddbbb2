import { defineConfig, type Plugin } from 'vitest/config'
import type { GetManualChunk, GetModuleInfo } from 'rollup'
import vue from '@vitejs/plugin-vue'
import { basename, extname, resolve } from 'node:path'

const shippedSettings = resolve(__dirname, '../config/settings.json')
const testBuildSettings = resolve(__dirname, '../tests/fixtures/test-build/settings.ts')

// The test build (mode "e2e") swaps the built-in settings for the test
// build's settings module, which points the pages at the fake service.
function testBuildSettingsPlugin(): Plugin {
  return {
    name: 'velbrook-test-build-settings',
    enforce: 'pre',
    async resolveId(source, importer, options) {
      if (!source.endsWith('settings.json') || importer === testBuildSettings) return null
      const resolved = await this.resolve(source, importer, { ...options, skipSelf: true })
      return resolved?.id === shippedSettings ? testBuildSettings : null
    },
  }
}

// The pages' start-up code in a few files: each file is one request to the
// host's asset table before the first screen. A module that pages import
// statically goes into the chunk named after those pages (packages apart from
// our own code); what only the parts loaded on first use import keeps
// Rollup's own chunks.
function startupChunks(): GetManualChunk {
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

// The three pages are built into ../dist, which the host compresses into its
// asset table and serves from memory. The web engine is Chromium 102.
export default defineConfig(({ mode }) => {
  const testBuild = mode === 'e2e'
  return {
    root: __dirname,
    base: '/',
    plugins: [vue(), ...(testBuild ? [testBuildSettingsPlugin()] : [])],
    define: {
      __VUE_I18N_FULL_INSTALL__: true,
      __VUE_I18N_LEGACY_API__: false,
      __INTLIFY_PROD_DEVTOOLS__: false,
    },
    build: {
      outDir: resolve(__dirname, testBuild ? '../dist-e2e' : '../dist'),
      emptyOutDir: true,
      target: 'chrome102',
      cssTarget: 'chrome102',
      assetsDir: 'assets',
      rollupOptions: {
        output: { manualChunks: startupChunks() },
        input: {
          index: resolve(__dirname, 'index.html'),
          toolbar: resolve(__dirname, 'toolbar.html'),
          translation: resolve(__dirname, 'translation.html'),
        },
      },
    },
    test: {
      environment: 'happy-dom',
      include: ['**/*.test.ts'],
      exclude: ['node_modules/**'],
    },
  }
})
