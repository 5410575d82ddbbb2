// The English catalog comes in two halves: en-start.ts, part of the main
// page's start-up scripts, and en-later.ts, fetched with the parts that are
// loaded on first use through `withLaterTexts` (shell/lazyParts.ts). A text
// that the start-up code shows from the later half is drawn as its key.
import { existsSync, readFileSync } from 'node:fs'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { parse as parseVueFile } from '@vue/compiler-sfc'
import ts from 'typescript'
import { describe, expect, it } from 'vitest'
import en from './en'
import enLater from './en-later'
import enStart from './en-start'
import ja from './ja'

type Catalog = { [key: string]: string | Catalog }

function textKeys(catalog: Catalog, prefix = ''): string[] {
  return Object.entries(catalog).flatMap(([name, value]) =>
    typeof value === 'object' ? textKeys(value, `${prefix}${name}.`) : [`${prefix}${name}`],
  )
}

const startKeys = new Set(textKeys(enStart as unknown as Catalog))
const laterKeys = new Set(textKeys(enLater as unknown as Catalog))

const WEB_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..')
// Loading a part through this call brings the later half with it.
const LATER_TEXTS_WRAPPER = 'withLaterTexts'

/** A module's imports: static ones (types apart), and dynamic ones that bring no later texts. */
function startupImports(source: string, fileName = 'module.ts'): string[] {
  const file = ts.createSourceFile(fileName, source, ts.ScriptTarget.Latest, true)
  const found: string[] = []
  const bringsLaterTexts = (node: ts.Node): boolean => {
    for (let at = node.parent; at; at = at.parent)
      if (ts.isCallExpression(at) && ts.isIdentifier(at.expression) && at.expression.text === LATER_TEXTS_WRAPPER)
        return true
    return false
  }
  const visit = (node: ts.Node): void => {
    if (ts.isImportDeclaration(node) && !node.importClause?.isTypeOnly && ts.isStringLiteral(node.moduleSpecifier))
      found.push(node.moduleSpecifier.text)
    else if (
      ts.isExportDeclaration(node) &&
      !node.isTypeOnly &&
      node.moduleSpecifier &&
      ts.isStringLiteral(node.moduleSpecifier)
    )
      found.push(node.moduleSpecifier.text)
    else if (
      ts.isCallExpression(node) &&
      node.expression.kind === ts.SyntaxKind.ImportKeyword &&
      node.arguments.length > 0 &&
      ts.isStringLiteral(node.arguments[0]) &&
      !bringsLaterTexts(node)
    )
      found.push(node.arguments[0].text)
    ts.forEachChild(node, visit)
  }
  visit(file)
  return found
}

function scriptsOf(path: string, source: string): string {
  if (!path.endsWith('.vue')) return source
  const { descriptor } = parseVueFile(source, { filename: path })
  return [descriptor.script?.content, descriptor.scriptSetup?.content].filter(Boolean).join('\n')
}

// Our own modules only: packages show no texts of ours.
function resolveModule(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null
  const base = resolve(dirname(from), specifier)
  const candidate = [base, `${base}.ts`, `${base}.vue`, join(base, 'index.ts')].find(
    (path) => /\.(ts|vue)$/.test(path) && existsSync(path),
  )
  return candidate ?? null
}

/** Every module of ours that the page's start-up code reaches without the later texts. */
function startupModules(entry: string): string[] {
  const seen = new Set<string>()
  const pending = [entry]
  while (pending.length > 0) {
    const path = pending.pop()!
    if (seen.has(path)) continue
    seen.add(path)
    for (const specifier of startupImports(scriptsOf(path, readFileSync(path, 'utf8')), path)) {
      const target = resolveModule(path, specifier)
      if (target) pending.push(target)
    }
  }
  return [...seen]
}

// A key named anywhere in a module: looked up, t('a.b'), or kept for a later
// lookup, { failure: 'a.b' }. Keys built at run time are not seen.
const NAMED_KEY = /(['"`])([A-Za-z]\w*(?:\.\w+)+)\1/g

describe('the two halves of the English catalog', () => {
  it('hold each text of the other catalogs in exactly one half', () => {
    const misplaced: string[] = []
    for (const key of textKeys(ja as unknown as Catalog)) {
      if (startKeys.has(key) && laterKeys.has(key))
        misplaced.push(`${key} is in both en-start.ts and en-later.ts: keep it in one of them`)
      else if (!startKeys.has(key) && !laterKeys.has(key))
        misplaced.push(
          `${key} is in neither half: add it to en-start.ts if the first screen shows it, else to en-later.ts`,
        )
    }
    expect(misplaced).toEqual([])
  })

  it('hold no text that the other catalogs lack, and each of theirs reaches the whole catalog', () => {
    const jaKeys = new Set(textKeys(ja as unknown as Catalog))
    const extra = [...startKeys, ...laterKeys].filter((key) => !jaKeys.has(key))
    expect(extra).toEqual([])
    // en.ts merges the halves section by section: one section in both loses texts.
    const enKeys = new Set(textKeys(en as unknown as Catalog))
    const lost = [...startKeys, ...laterKeys]
      .filter((key) => !enKeys.has(key))
      .map((key) => `${key} is missing from en.ts: merge its section there as settings is merged`)
    expect(lost).toEqual([])
  })

  it.each([
    ["import A from './a'\nimport { b } from '../b.ts'", ['./a', '../b.ts']],
    ["import type { T } from './types'\nexport type { U } from './u'", []],
    ["export { x } from './x'\nexport * from './y'", ['./x', './y']],
    ["const settings = () => import('./Settings.vue')", ['./Settings.vue']],
    ["const editor = withLaterTexts(() => import('./Editor.vue'))", []],
    ["import { ref } from 'vue'", ['vue']],
  ])('the start-up import scan reads %j as %j', (source, imports) => {
    expect(startupImports(source)).toEqual(imports)
  })

  it('reach, from the main page, the phrase list, and not the settings page', () => {
    const modules = startupModules(join(WEB_ROOT, 'main.ts')).map((path) => relative(WEB_ROOT, path))
    expect(modules).toContain(join('phrasePage', 'PhrasesTab.vue'))
    expect(modules).not.toContain(join('settings', 'SettingsTab.vue'))
  })

  it('put every text that the main page shows before its later half arrives in en-start.ts', () => {
    const wrong = new Set<string>()
    for (const path of startupModules(join(WEB_ROOT, 'main.ts'))) {
      for (const [, , key] of readFileSync(path, 'utf8').matchAll(NAMED_KEY))
        if (!startKeys.has(key) && laterKeys.has(key))
          wrong.add(`${relative(WEB_ROOT, path)} shows ${key}, which is in en-later.ts: move it to en-start.ts`)
    }
    expect([...wrong]).toEqual([])
  })
})
