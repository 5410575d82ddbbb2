// @vitest-environment node
import { ESLint } from 'eslint'
import { join } from 'node:path'
import { beforeAll, describe, expect, it } from 'vitest'

const eslint = new ESLint({ cwd: __dirname })

// The import-rule messages the lint gives `source` as the file `path`.
async function importFindings(path: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(source, { filePath: join(__dirname, path) })
  return result.messages.filter((m) => m.ruleId === 'no-restricted-imports').map((m) => m.message)
}

// The first lint loads the configuration, the TypeScript parser and the Vue
// plug-in, which on a busy machine takes longer than a test may: it is done
// once, before the cases, with time to spare.
const LOADING_TIMEOUT_MS = 180_000

describe('layer rules', () => {
  beforeAll(() => importFindings('components/X.vue', '<script setup lang="ts">\n</script>\n'), LOADING_TIMEOUT_MS)

  it.each([
    [
      'phrasePage/useX.ts',
      "import { getLocalDatabase } from '../db/localDatabase'",
      'Components reach the local database through the stores',
    ],
    [
      'components/X.vue',
      '<script setup lang="ts">\nimport { getImageBase64 } from \'../host/commands\'\n</script>',
      'Components reach host commands through the stores',
    ],
    ['phrasePage/useX.ts', "import { invoke } from '../host'", 'Components reach host commands through the stores'],
    [
      'phrasePage/useX.ts',
      "import { invoke } from '../host/core'",
      'Components reach host commands through the stores',
    ],
    // Every component, in whichever folder, and every module off the list of those that may.
    ...[
      'selection/ToolbarWindow.vue',
      'account/X.vue',
      'settings/X.vue',
      'phraseEditor/X.vue',
      'shell/App.vue',
      'someNewView/X.vue',
      'main.ts',
      'library/x.ts',
    ].map((path) => [
      path,
      path.endsWith('.vue')
        ? '<script setup lang="ts">\nimport { copyToClipboard } from \'../host/commands\'\n</script>'
        : `import { copyToClipboard } from '${path.includes('/') ? '..' : '.'}/host/commands'`,
      'Components reach host commands through the stores',
    ]),
    ['stores/x.ts', "import Toast from '../components/Toast.vue'", 'Stores never import components'],
    ['stores/x.ts', "import PhrasesTab from '../phrasePage/PhrasesTab.vue'", 'Stores never import components'],
    ...[
      'phrasePage/useDelivery',
      'phraseEditor/useAiEdit',
      'sharing/useSharing',
      'dialogs/forms',
      'shell/lazyParts',
    ].map((module) => [
      'stores/x.ts',
      `import * as view from '../${module}'`,
      "Stores never import components or a view's logic",
    ]),
    ['selection/x.ts', "import { invoke } from '../host'", 'Components reach host commands through the stores'],
    ['api/x.ts', "import { invoke } from '../host'", 'Call host commands through host/commands'],
    ['api/x.ts', "import { installFakeIpc } from '../host/fakeIpc.testkit'", 'Test kits are for tests only'],
    ['stores/x.ts', "import { installFakeHost } from './fakeHost.testkit'", 'Test kits are for tests only'],
    ['stores/x.ts', "import { log } from '../host'", 'Log with console.error or console.warn'],
    ['phrasePage/useX.ts', "import { error } from '../host/log'", 'Log with console.error or console.warn'],
    ['settings/x.ts', "import { warn } from '../host/log'", 'Log with console.error or console.warn'],
  ])('%s: %s', async (path, source, message) => {
    expect(await importFindings(path, `${source}\n`)).toEqual([expect.stringContaining(message)])
  })

  it.each([
    ['phrasePage/useX.ts', "import { useAppStore } from '../stores/app'\nimport { opener } from '../host'"],
    ['stores/x.ts', "import { refreshToken } from '../account/refreshToken'"],
    ['stores/x.ts', "import * as host from '../host/commands'\nimport { getLocalDatabase } from '../db/localDatabase'"],
    ['host/x.ts', "import { invoke } from './core'"],
    ['api/x.ts', "import { getImportTemplatePath } from '../host/commands'"],
    ['settings/dataSettings.ts', "import { getImportTemplatePath } from '../host/commands'"],
    ['stores/x.test.ts', "import { installFakeHost } from './fakeHost.testkit'"],
    ['shell/logger.ts', "import { log as hostLog } from '../host'\nimport { LogLevel } from '../host/log'"],
    ['stores/x.ts', "import { LogLevel, onLogRecord } from '../host/log'"],
  ])('%s may: %s', async (path, source) => {
    expect(await importFindings(path, `${source}\n`)).toEqual([])
  })
})
