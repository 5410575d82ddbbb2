// The front end's lint: the recommended JavaScript, TypeScript and Vue rules,
// and the layer rules of the tree (which folder may import which).
import js from '@eslint/js'
import pluginVue from 'eslint-plugin-vue'
import globals from 'globals'
import tseslint from 'typescript-eslint'

const TESTS = ['**/*.test.ts', '**/*.testkit.ts']

// A test kit serves the unit tests only; the program never imports one.
const noTestKit = { group: ['**/*.testkit', '**/*.testkit.ts'], message: 'Test kits are for tests only.' }
// Host commands are called through host/commands.ts, by their typed functions.
const noBridge = [
  { group: ['**/host/core'], message: 'Call host commands through host/commands.' },
  { regex: '(^|/)host(/index)?$', importNames: ['invoke'], message: 'Call host commands through host/commands.' },
]
// The page logs with console.error and console.warn, which the shell's
// logger forwards with every argument; a direct host log call would bypass
// that one path and its rules.
const LOG_THROUGH_CONSOLE = 'Log with console.error or console.warn: the shell forwards every argument to the host log.'
const noHostLog = [
  { regex: '(^|/)host(/index)?$', importNames: ['log'], message: LOG_THROUGH_CONSOLE },
  {
    regex: '(^|/)host/log$',
    importNames: ['log', 'trace', 'debug', 'info', 'warn', 'error'],
    message: LOG_THROUGH_CONSOLE,
  },
]
const viewPatterns = [
  { group: ['**/host/core', '**/host/commands'], message: 'Components reach host commands through the stores.' },
  {
    regex: '(^|/)host(/index)?$',
    importNames: ['invoke', 'onHostEvent'],
    message: 'Components reach host commands through the stores.',
  },
  { group: ['**/db', '**/db/*'], message: 'Components reach the local database through the stores.' },
]
// The folders of the views, each holding its components and their logic.
// The account folder is not among them for the stores: its service modules
// (sign-in requests, the token refresh) serve the application state.
const VIEW_FOLDERS = ['phrasePage', 'phraseEditor', 'dialogs', 'sharing', 'gifPicker', 'settings', 'selection', 'shell']
// The modules that may call host commands and open the local database: the
// host's side, the stores, the service access and the database itself, and
// the view modules that act for a view as its store does.
const MAY_CALL_HOST = [
  'host/**',
  'stores/**',
  'api/**',
  'db/**',
  'settings/dataSettings.ts',
  'settings/libraryExport.ts',
  'selection/toolbarRequests.ts',
]
const restrictedImports = (...patterns) => ({
  'no-restricted-imports': ['error', { patterns: [noTestKit, ...patterns] }],
})
const restrict = (...patterns) => restrictedImports(...noHostLog, ...patterns)

// The lint of the whole tree (../eslint.config.mjs) takes these for the Node programs.
export { globals, js }

export default tseslint.config(
  { ignores: ['node_modules/', 'dist/', 'dist-e2e/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...pluginVue.configs['flat/essential'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser } },
  },
  {
    languageOptions: { globals: { ...globals.browser } },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      // A global interface is widened by extending it.
      '@typescript-eslint/no-empty-object-type': ['error', { allowInterfaces: 'with-single-extends' }],
      // Component names are the product's own (Toast, TitleBar).
      'vue/multi-word-component-names': 'off',
    },
  },
  {
    files: ['*.config.{js,ts}', ...TESTS],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // A scripted mock answers whatever its test gives it.
    files: TESTS,
    rules: { '@typescript-eslint/no-explicit-any': 'off' },
  },
  // Each of the following blocks holds the whole rule for its files: ESLint
  // replaces a rule's options, it does not merge them.
  {
    ignores: [...TESTS, 'host/**'],
    rules: restrict(...noBridge),
  },
  {
    files: ['host/**/*.ts'],
    ignores: TESTS,
    rules: restrict(),
  },
  {
    // Every component, in whichever folder, and every module that is not on
    // the allow-list of those that own the host and the database, reaches
    // them through the stores and the host's service modules.
    files: ['**/*.vue', '**/*.ts'],
    ignores: [...TESTS, ...MAY_CALL_HOST],
    rules: restrict(...viewPatterns),
  },
  {
    // The one forwarder of console lines to the host log.
    files: ['shell/logger.ts'],
    rules: restrictedImports(...viewPatterns),
  },
  {
    files: ['stores/**/*.ts'],
    ignores: TESTS,
    rules: restrict(...noBridge, {
      group: [
        '**/components',
        '**/components/*',
        '*.vue',
        '**/*.vue',
        ...VIEW_FOLDERS.map((folder) => `**/${folder}/*`),
      ],
      message: "Stores never import components or a view's logic.",
    }),
  },
)
