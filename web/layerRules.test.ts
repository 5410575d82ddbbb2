// @vitest-environment node
import { ESLint } from 'eslint'
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { beforeAll, describe, expect, it } from 'vitest'

const eslint = new ESLint({ cwd: __dirname })

const LAYER_RULES = ['no-restricted-imports', 'layers/may-use']

// The import-rule messages the lint gives `source` as the file `path`.
async function importFindings(path: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(source, { filePath: join(__dirname, path) })
  return result.messages.filter((m) => LAYER_RULES.includes(m.ruleId ?? '')).map((m) => m.message)
}

// A tree of modules as they would sit in web/: those whose first line says
// "planted:" break a layer rule, the others keep them.
const FIXTURE = join(__dirname, '../tests/fixtures/layers/web')
const fixtureFiles = readdirSync(FIXTURE, { recursive: true })
  .map(String)
  .filter((path) => /\.([cm]?tsx?|vue)$/.test(path))
  .map((path) => {
    const source = readFileSync(join(FIXTURE, path), 'utf8')
    return { path, source, planted: /^(\/\/|<!--) planted:/.test(source) }
  })

// The first lint loads the configuration, the TypeScript parser and the Vue
// plug-in, which on a busy machine takes longer than a test may: it is done
// once, before the cases, with time to spare.
const LOADING_TIMEOUT_MS = 180_000

describe('layer rules', () => {
  beforeAll(() => importFindings('components/X.vue', '<script setup lang="ts">\n</script>\n'), LOADING_TIMEOUT_MS)

  it.each(fixtureFiles.filter((file) => file.planted).map((file) => [file.path, file.source]))(
    'the planted %s fails the lint',
    async (path, source) => {
      expect(await importFindings(path, source)).not.toEqual([])
    },
  )

  it.each(fixtureFiles.filter((file) => !file.planted).map((file) => [file.path, file.source]))(
    '%s of the planted tree passes',
    async (path, source) => {
      expect(await importFindings(path, source)).toEqual([])
    },
  )

  // Each case: the file, its import, and the reason the lint gives.
  it.each([
    [
      'phrasePage/useX.ts',
      "import { getLocalDatabase } from '../db/localDatabase'",
      'phrasePage reaches the local database through the stores',
    ],
    ['phrasePage/useX.ts', "const db = () => import('../db/localDatabase')", 'phrasePage reaches the local database'],
    ['dialogs/x.ts', "export { getLocalDatabase } from '../db/localDatabase'", 'dialogs reaches the local database'],
    ['dialogs/x.ts', "export * from '../db/localDatabase'", 'dialogs reaches the local database'],
    ['phrasePage/useX.ts', 'const load = (name: string) => import(name)', 'import() of a computed path'],
    ['phrasePage/useX.ts', "const rows = import.meta.glob('../db/**')", 'phrasePage reaches the local database'],
    [
      'phrasePage/useX.ts',
      "const rows = import.meta.glob(['./a/*.ts', '/stores/../db/*.ts'])",
      'phrasePage reaches the local database',
    ],
    ['phrasePage/useX.ts', 'const rows = (p: string) => import.meta.glob(p)', 'import.meta.glob of a computed pattern'],
    ['phrasePage/useX.ts', "const all = import.meta.glob('/*/*.ts')", 'spans the top folders of web/'],
    [
      'phrasePage/useX.ts',
      "const w = new Worker(new URL('../db/sync.worker.ts', import.meta.url))",
      'phrasePage reaches the local database',
    ],
    [
      'phrasePage/useX.ts',
      'const w = (name: string) => new Worker(new URL(name, import.meta.url))',
      'new URL(…, import.meta.url) of a computed path',
    ],
    ['stores/x.ts', "const views = import.meta.glob('../phrasePage/*.vue')", 'stores is below the views'],
    [
      'phrasePage/x.mts',
      "import { getLocalDatabase } from '../db/localDatabase'",
      'phrasePage reaches the local database',
    ],
    ['stores/x.tsx', "import Toast from '../components/Toast.vue'", 'stores is below the views'],
    ['stores/x.cts', "import { installFakeHost } from './fakeHost.testkit.ts'", 'Test kits are for tests only'],
    [
      'components/X.vue',
      '<script setup lang="ts">\nimport { getImageBase64 } from \'../host/commands\'\n</script>',
      'Components reach host commands through the stores',
    ],
    ['phrasePage/useX.ts', "import { invoke } from '../host'", 'Call host commands through host/commands'],
    [
      'phrasePage/useX.ts',
      "import { onHostEvent } from '../host'",
      'phrasePage reaches host commands through the stores',
    ],
    [
      'phrasePage/useX.ts',
      "import { invoke } from '../host/core'",
      'phrasePage reaches host commands through the stores',
    ],
    // Every component, in whichever folder, and every module of a folder whose list lacks the host's commands.
    ...[
      'selection/ToolbarWindow.vue',
      'account/X.vue',
      'settings/X.vue',
      'phraseEditor/X.vue',
      'shell/App.vue',
      'api/X.vue',
      'stores/X.vue',
      'someNewView/X.vue',
      'main.ts',
      'library/x.ts',
      'settings/x.ts',
    ].map((path) => [
      path,
      path.endsWith('.vue')
        ? '<script setup lang="ts">\nimport { copyToClipboard } from \'../host/commands\'\n</script>'
        : `import { copyToClipboard } from '${path.includes('/') ? '..' : '.'}/host/commands'`,
      'host commands through the stores',
    ]),
    ['someNewView/X.ts', "import { ref } from 'vue'", 'web/someNewView is no folder of the layer rule'],
    ['stores/x.ts', "import { templateNames } from '../someNewView/names'", 'stores may use'],
    ['host/x.ts', "import { useAppStore } from '../stores/app'", 'host may use nothing, not stores'],
    // The folders below the stores reach no store.
    ...['preferences/x.ts', 'update/x.ts', 'hotkeys/x.ts'].map((path) => [
      path,
      "import { useAppStore } from '../stores/app'",
      `${path.split('/')[0]} may use`,
    ]),
    ['preferences/x.ts', "import { isValidShortcut } from '../hotkeys/hotkeyRule'", 'preferences may use host, not'],
    [
      'db/x.ts',
      "import { order } from '../phrasePage/order'",
      'db may use api, host, host/commands, library, not phrasePage',
    ],
    [
      'stores/x.ts',
      "import Toast from '../components/Toast.vue'",
      'stores is below the views: it never imports a component',
    ],
    ['stores/x.ts', "import LoginModal from '../account/LoginModal.vue'", 'stores is below the views'],
    ...[
      'phrasePage/useDelivery',
      'phraseEditor/useAiEdit',
      'sharing/useSharing',
      'dialogs/forms',
      'shell/lazyParts',
    ].map((module) => [
      'stores/x.ts',
      `import * as view from '../${module}'`,
      `not ${module.split('/')[0]} (mayUse in web/eslint.config.js)`,
    ]),
    ['selection/x.ts', "import { invoke } from '../host'", 'Call host commands through host/commands'],
    ['api/x.ts', "import { invoke } from '../host'", 'Call host commands through host/commands'],
    ['api/x.ts', "import { installFakeIpc } from '../host/fakeIpc.testkit'", 'Test kits are for tests only'],
    ['stores/x.ts', "import { installFakeHost } from './fakeHost.testkit'", 'Test kits are for tests only'],
    ['stores/x.ts', "import { log } from '../host'", 'Log with console.error or console.warn'],
    ['phrasePage/useX.ts', "import { error } from '../host/log'", 'Log with console.error or console.warn'],
    ['settings/x.ts', "import { warn } from '../host/log'", 'Log with console.error or console.warn'],
  ])('%s: %s', async (path, source, message) => {
    expect(await importFindings(path, `${source}\n`)).toContainEqual(expect.stringContaining(message))
  })

  it.each([
    ['phrasePage/useX.ts', "import { useAppStore } from '../stores/app'\nimport { opener } from '../host'"],
    ['stores/x.ts', "import { refreshToken } from '../account/refreshToken'"],
    ['stores/x.ts', "import * as host from '../host/commands'\nimport { getLocalDatabase } from '../db/localDatabase'"],
    ['host/x.ts', "import { invoke } from './core'"],
    ['api/x.ts', "import { getImportTemplatePath } from '../host/commands'"],
    ['settings/dataSettings.ts', "import { getImportTemplatePath } from '../host/commands'"],
    ['phrasePage/imagePreview.ts', "import { getImageBase64 } from '../host/commands'"],
    [
      'stores/x.ts',
      "import { storeFlag } from '../preferences/storedValues'\nimport { installUpdate } from '../update/updateFlow'",
    ],
    [
      'hotkeys/x.ts',
      "import { readStoredText } from '../preferences/storedValues'\nimport { globalShortcut } from '../host'",
    ],
    ['selection/x.ts', "import { readStoredTranslateSettings } from '../preferences/translateSettings'"],
    ['main.ts', "import { startedShortcutService } from './hotkeys/startedShortcutService'"],
    ['stores/x.test.ts', "import { installFakeHost } from './fakeHost.testkit'"],
    ['shell/logger.ts', "import { log as hostLog } from '../host'\nimport { LogLevel } from '../host/log'"],
    ['stores/x.ts', "import { LogLevel, onLogRecord } from '../host/log'"],
    ['stores/x.ts', "const sync = () => import('../db/syncService')"],
    ['shell/x.ts', "const settings = () => import('../settings/SettingsTab.vue')"],
    ['main.ts', "import App from './shell/App.vue'"],
    [
      'import/x.ts',
      "const u = new URL('./importParser.worker.ts', import.meta.url)\nconst p = new URL('/a', 'https://b.example/')",
    ],
    ['phrasePage/x.ts', "const styles = import.meta.glob('../styles/*.css', { eager: true })"],
  ])('%s may: %s', async (path, source) => {
    expect(await importFindings(path, `${source}\n`)).toEqual([])
  })
})
