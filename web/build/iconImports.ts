import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, resolve } from 'node:path'
import type { Plugin } from 'vite'

const ICON_PACKAGE = '@lucide/vue'
const NAMED_IMPORT = /import\s*\{([^}]*)\}\s*from\s*['"]@lucide\/vue['"]/g

/** Each name the icon package's index exports, with the file it comes from. */
export function iconFiles(indexSource: string, indexDir: string): Map<string, string> {
  const files = new Map<string, string>()
  for (const [, names, file] of indexSource.matchAll(/export\s*\{([^}]*)\}\s*from\s*'(\.\/icons\/[^']+)'/g)) {
    for (const binding of names.split(',')) {
      const exported = binding.trim().match(/^default as (\w+)$/)?.[1]
      if (exported) files.set(exported, resolve(indexDir, file))
    }
  }
  return files
}

/**
 * Rewrites `import { A, B as C } from '@lucide/vue'` into one import per icon
 * file, or null when nothing changes. A name that is not an icon (or a
 * statement the pattern does not read) is left to the package's index.
 */
export function rewriteIconImports(code: string, files: ReadonlyMap<string, string>): string | null {
  let changed = false
  const out = code.replace(NAMED_IMPORT, (statement, list: string) => {
    const bindings = list
      .split(',')
      .map((b) => b.trim())
      .filter(Boolean)
      .map((b) => b.match(/^(\w+)(?:\s+as\s+(\w+))?$/))
    if (bindings.some((b) => !b || !files.has(b[1]))) return statement
    changed = true
    return bindings.map((b) => `import ${b![2] ?? b![1]} from ${JSON.stringify(files.get(b![1]))}`).join(';')
  })
  return changed ? out : null
}

// The icon package's index re-exports every icon, so every page that imports
// from it seems to import every icon: the start-up chunking then puts the
// icons of parts loaded on first use into the start-up scripts. Importing
// each icon from its own file lets each icon go where it is used.
export function iconImports(): Plugin {
  let files: Map<string, string> | null = null
  return {
    name: 'velbrook-icon-imports',
    enforce: 'post',
    apply: 'build',
    transform(code, id) {
      if (id.includes('/node_modules/') || !code.includes(ICON_PACKAGE)) return null
      if (!files) {
        const manifest = createRequire(import.meta.url).resolve(`${ICON_PACKAGE}/package.json`)
        const index = resolve(dirname(manifest), JSON.parse(readFileSync(manifest, 'utf8')).module)
        files = iconFiles(readFileSync(index, 'utf8'), dirname(index))
      }
      const rewritten = rewriteIconImports(code, files)
      return rewritten === null ? null : { code: rewritten, map: null }
    },
  }
}
