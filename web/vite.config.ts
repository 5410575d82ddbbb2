import { defineConfig, type Plugin } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import { resolve } from 'node:path'
import { iconImports } from './build/iconImports'
import { precompiledCatalogs } from './build/precompiledCatalogs'
import { startupChunks } from './build/startupChunks'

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

// The three pages are built into ../dist, which the host compresses into its
// asset table and serves from memory. The web engine is Chromium 102.
export default defineConfig(({ mode, command }) => {
  const testBuild = mode === 'e2e'
  return {
    root: __dirname,
    base: '/',
    plugins: [vue(), iconImports(), precompiledCatalogs(), ...(testBuild ? [testBuildSettingsPlugin()] : [])],
    // Features of Vue and vue-i18n that no page uses are left out of the
    // scripts: the options API and the i18n components and directive.
    define: {
      __VUE_OPTIONS_API__: false,
      __VUE_PROD_DEVTOOLS__: false,
      __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: false,
      __VUE_I18N_FULL_INSTALL__: false,
      __VUE_I18N_LEGACY_API__: false,
      __INTLIFY_PROD_DEVTOOLS__: false,
      // The built pages' catalogs come compiled (precompiledCatalogs); the
      // tests keep the compiler.
      __INTLIFY_DROP_MESSAGE_COMPILER__: command === 'build',
      __COMPILED_TEXTS__: command === 'build',
    },
    build: {
      outDir: resolve(__dirname, testBuild ? '../dist-e2e' : '../dist'),
      emptyOutDir: true,
      target: 'chrome102',
      cssTarget: 'chrome102',
      assetsDir: 'assets',
      // The engine preloads modules itself: the polyfill would only add script.
      modulePreload: { polyfill: false },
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
      // A time-out is there to end a test that hangs, not to measure speed
      // (bench/ does that): on a machine busy with builds, mounting a page
      // of hundreds of rows in happy-dom took over the 5 s default.
      testTimeout: 30_000,
      hookTimeout: 30_000,
      include: ['**/*.test.ts'],
      setupFiles: ['shell/lazyChunks.testkit.ts'],
      exclude: ['node_modules/**'],
    },
  }
})
