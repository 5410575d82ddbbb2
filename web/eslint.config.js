// The front end's lint: the recommended JavaScript, TypeScript and Vue rules,
// and the layer rules of the tree (which folder may import which).
import js from '@eslint/js'
import pluginVue from 'eslint-plugin-vue'
import globals from 'globals'
import tseslint from 'typescript-eslint'
import { readdirSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { layerRule } from './build/layerRule.js'

// Every kind of module the tree may hold: the layer rules read them all.
const MODULES = ['**/*.vue', '**/*.{ts,mts,cts,tsx}', '**/*.{js,mjs,cjs,jsx}']
const TESTS = ['**/*.test.{ts,mts,cts,tsx}', '**/*.testkit.{ts,mts,cts,tsx}']

// A test kit serves the unit tests only; the program never imports one.
const noTestKit = { group: ['**/*.testkit', '**/*.testkit.*'], message: 'Test kits are for tests only.' }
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
// Which folders each top folder of web/ may import from (build/layerRule.js);
// a folder that is not listed here fails the lint. "host" is the host's
// plug-in services and events, "host/commands" the host's commands, which the
// stores and the service modules call for the views.
const VIEW_USES = [
  'api',
  'components',
  'composables',
  'host',
  'hotkeys',
  'i18n',
  'library',
  'preferences',
  'stores',
  'styles',
]
const MAY_USE = {
  '(root)': ['build', 'hotkeys', 'i18n', 'shell', 'stores', 'styles', '../tests'],
  build: [],
  styles: [],
  i18n: [],
  composables: [],
  components: ['composables', 'i18n'],
  hotkeys: ['host', 'preferences'],
  host: [],
  // How the page's values sit in local storage, and the settings that more
  // than one window reads.
  preferences: ['host'],
  // Downloading and installing an update; the shell shows it through its window hooks.
  update: ['host'],
  api: ['host', 'host/commands', 'i18n', '../config'],
  library: ['api'],
  db: ['api', 'host', 'host/commands', 'library'],
  // The library import: the settings page's data card runs it.
  import: ['api', 'host', 'hotkeys', 'i18n', 'library', 'stores'],
  // The account folder serves the stores too: its service modules (sign-in
  // requests, the token refresh) sit beside its components.
  account: [...VIEW_USES, 'settings', '../config'],
  stores: ['account', 'api', 'db', 'host', 'host/commands', 'hotkeys', 'i18n', 'library', 'preferences', 'update'],
  dialogs: VIEW_USES,
  // The picker's state module reads and records the recent GIFs of the local database.
  gifPicker: [...VIEW_USES, 'db'],
  sharing: VIEW_USES,
  phrasePage: [...VIEW_USES, 'dialogs', 'shell'],
  phraseEditor: [...VIEW_USES, 'dialogs', 'phrasePage'],
  selection: [...VIEW_USES, 'account'],
  settings: [...VIEW_USES, 'account', 'dialogs', 'import', 'shell'],
  shell: [
    ...VIEW_USES,
    'account',
    'dialogs',
    'gifPicker',
    'phraseEditor',
    'phrasePage',
    'selection',
    'settings',
    'sharing',
  ],
}
// The view modules that act for their view as a store does: each may call
// host commands itself.
const HOST_COMMAND_FILES = [
  'phrasePage/imagePreview.ts',
  'settings/dataSettings.ts',
  'settings/libraryExport.ts',
  'selection/toolbarRequests.ts',
  'selection/selectionActions.ts',
]
// The folders below the views, read from the tree: those that hold no
// component. They never import one, not even from a folder they may use.
const webRoot = dirname(fileURLToPath(import.meta.url))
const holdsComponent = (folder) =>
  readdirSync(join(webRoot, folder), { recursive: true }).some((name) => String(name).endsWith('.vue'))
const BELOW_VIEWS = Object.keys(MAY_USE).filter((folder) => !/^[(.]/.test(folder) && !holdsComponent(folder))
const layerOptions = { root: webRoot, mayUse: MAY_USE, hostCommandFiles: HOST_COMMAND_FILES, belowViews: BELOW_VIEWS }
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
    files: ['host/**/*.{ts,mts,cts,tsx}'],
    ignores: TESTS,
    rules: restrict(),
  },
  {
    // The one forwarder of console lines to the host log.
    files: ['shell/logger.ts'],
    rules: restrictedImports(...noBridge),
  },
  {
    files: MODULES,
    plugins: { layers: { rules: { 'may-use': layerRule } } },
    rules: { 'layers/may-use': ['error', layerOptions] },
  },
)
