// Loads the pages' own web/host modules into a running page, so that
// end-to-end tests call the host exactly as the front end does. The modules
// are bundled with the esbuild that Vite brings and evaluated over DevTools;
// they land on window.__hostModules. The test's copy of the bridge client
// numbers its calls from a random start of its own, as every copy does, so
// its replies never meet the page's own calls.
import { createRequire } from 'node:module'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..')
const hostDir = path.join(repoRoot, 'web', 'host')
const require = createRequire(path.join(repoRoot, 'web', 'package.json'))

const modules = ['app', 'autostart', 'dialog', 'event', 'fs', 'log', 'opener', 'process', 'shell', 'window']

let bundled
async function bundle() {
  if (bundled) return bundled
  const esbuild = require('esbuild')
  const result = await esbuild.build({
    stdin: {
      contents: modules.map((m) => `export * as ${m === 'process' ? 'processApi' : m} from './${m}'`).join('\n'),
      resolveDir: hostDir,
      loader: 'ts',
    },
    bundle: true,
    write: false,
    format: 'iife',
    globalName: '__hostModules',
    target: 'chrome102',
  })
  bundled = result.outputFiles[0].text
  return bundled
}

// Installs the modules in the page of `session` (a host or a connectPage session).
export async function loadHostModules(session) {
  const code = await bundle()
  await session.evaluate(`${code}\nwindow.__hostModules = __hostModules; true`)
}

// Evaluates `expression` (a promise of a module call, using `h` for the
// modules) and settles it as { ok, value } or { ok: false, error } with the
// rejection's text: a host refusal's message, or the text of what the page threw.
export async function callHost(session, expression, { timeoutMs = 15000 } = {}) {
  return session.evaluate(
    `(async () => {
      const h = window.__hostModules;
      try {
        const value = await (${expression});
        return { ok: true, value: value === undefined ? null : value };
      } catch (error) {
        const text = error?.name === 'HostRefusal' ? error.message : String(error);
        return { ok: false, error: typeof error === 'string' ? error : text };
      }
    })()`,
    { timeoutMs },
  )
}
