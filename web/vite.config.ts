import { defineConfig } from 'vitest/config'
import vue from '@vitejs/plugin-vue'
import { resolve } from 'node:path'

// The three pages are built into ../dist, which the host compresses into its
// asset table and serves from memory. The web engine is Chromium 102.
export default defineConfig({
  root: __dirname,
  base: '/',
  plugins: [vue()],
  define: {
    __VUE_I18N_FULL_INSTALL__: true,
    __VUE_I18N_LEGACY_API__: false,
    __INTLIFY_PROD_DEVTOOLS__: false,
  },
  build: {
    outDir: resolve(__dirname, '../dist'),
    emptyOutDir: true,
    target: 'chrome102',
    cssTarget: 'chrome102',
    assetsDir: 'assets',
    rollupOptions: {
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
})
