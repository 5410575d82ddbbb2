// The lint of all the JavaScript and TypeScript: the front end with its layer
// rules (web/eslint.config.js, which applies under web/), and the Node
// programs of tests/ and bench/ (end-to-end tests, fixtures, benchmarks) with
// the recommended rules. Run from here: `cd web && npm run lint`.
import web, { js, globals } from './web/eslint.config.js'

export default [
  { ignores: ['build/', 'web/node_modules/', 'web/dist/', 'web/dist-e2e/', 'tests/fuzz/corpus/'] },
  ...web.map((config) => ({ ...config, basePath: 'web' })),
  {
    files: ['tests/**/*.{js,mjs}', 'bench/**/*.{js,mjs}'],
    ...js.configs.recommended,
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module', globals: { ...globals.node } },
  },
  {
    files: ['tests/**/*.{js,mjs}', 'bench/**/*.{js,mjs}'],
    rules: { 'no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none' }] },
  },
]
