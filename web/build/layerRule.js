// The front end's layer rule: each top folder of web/ lists the folders it
// may import from, and everything else is refused, a folder the list does not
// name included. It reads every way a module names another: import and
// export ... from, import() with a literal path, import.meta.glob with its
// literal patterns, and new URL('…', import.meta.url) (a worker's or an
// asset's address); a computed path or pattern is refused, since it cannot
// be checked, and so is a pattern whose top folder is a wildcard.
//
// Options: { root, mayUse, hostCommandFiles, belowViews }
//   root              the folder the paths are relative to (web/)
//   mayUse            { folder: [folders it may use] }; "(root)" stands for
//                     the files directly in web/, "host/commands" for the host
//                     command modules (host/commands, host/core and the event
//                     listener of host/), "../x" for a folder beside web/
//   hostCommandFiles  the modules outside those folders that may call host
//                     commands themselves (one file each, never a folder)
//   belowViews        the folders that never import a component (.vue)
// A component (.vue) never reaches the host commands or the database, and no
// module below the views imports a component.
import { statSync } from 'node:fs'
import { dirname, relative, resolve, sep } from 'node:path'

const HOST_COMMANDS = /^host\/(commands|core)(\.ts)?$/
const HOST_INDEX = /^host(\/index(\.ts)?)?$/
const TEST_FILE = /\.(test|testkit)\.[cm]?tsx?$/
const GLOB_CHARACTER = /[*?[\]{}]/

const isDirectory = (path) => statSync(path, { throwIfNoEntry: false })?.isDirectory() ?? false

function posix(path) {
  return path.split(sep).join('/')
}

// The folder of web/ that `path` (relative to web/) lies in.
function folderOf(root, path) {
  if (path.startsWith('../')) return `../${path.slice(3).split('/')[0]}`
  if (path.includes('/')) return path.split('/')[0]
  return isDirectory(resolve(root, path)) ? path : '(root)'
}

export const layerRule = {
  meta: {
    type: 'problem',
    docs: { description: 'Each folder of the front end imports only from the folders it lists.' },
    schema: [{ type: 'object', additionalProperties: true }],
  },
  create(context) {
    const { root, mayUse, hostCommandFiles = [], belowViews = [] } = context.options[0]
    const file = posix(relative(root, context.filename))
    if (file.startsWith('../') || TEST_FILE.test(file)) return {}
    const from = folderOf(root, file)
    const isComponent = file.endsWith('.vue')

    // What the import of `specifier` with `names` uses, or null for a package.
    function used(specifier, names) {
      if (!specifier.startsWith('.')) return null
      const path = posix(relative(root, resolve(dirname(context.filename), specifier)))
      if (HOST_COMMANDS.test(path) || (HOST_INDEX.test(path) && names.includes('onHostEvent'))) {
        return { folder: 'host/commands', path }
      }
      return { folder: folderOf(root, path), path }
    }

    function refusal(target) {
      if (target.folder === 'host/commands' && isComponent) return 'Components reach host commands through the stores.'
      if (target.folder === 'db' && isComponent) return 'Components reach the local database through the stores.'
      if (target.path.endsWith('.vue') && belowViews.includes(from)) {
        return `${from} is below the views: it never imports a component.`
      }
      if (target.folder === from) return null
      if (target.folder === 'host/commands' && (from === 'host' || hostCommandFiles.includes(file))) return null
      if ((mayUse[from] ?? []).includes(target.folder)) return null
      if (target.folder === 'host/commands') return `${from} reaches host commands through the stores.`
      if (target.folder === 'db') return `${from} reaches the local database through the stores.`
      const allowed = (mayUse[from] ?? []).join(', ') || 'nothing'
      return `${from} may use ${allowed}, not ${target.folder} (mayUse in web/eslint.config.js).`
    }

    function check(node, source, names, form = 'import()') {
      if (source?.type !== 'Literal' || typeof source.value !== 'string') {
        context.report({ node, message: `${form} of a computed path: the layer rule cannot check it.` })
        return
      }
      const target = used(source.value, names)
      const message = target && refusal(target)
      if (message) context.report({ node, message })
    }

    const isLiteral = (node) => node?.type === 'Literal' && typeof node.value === 'string'
    const isImportMeta = (node, property) =>
      node?.type === 'MemberExpression' &&
      node.object.type === 'MetaProperty' &&
      node.object.meta.name === 'import' &&
      node.property.name === property

    // A glob pattern names the files below its part before the first
    // wildcard, which must lie in one top folder; a pattern that starts with
    // "/" is read from web/, one that starts with neither "." nor "/" is a
    // package's.
    function checkGlob(node, pattern) {
      if (!isLiteral(pattern)) {
        context.report({ node, message: 'import.meta.glob of a computed pattern: the layer rule cannot check it.' })
        return
      }
      const text = pattern.value.replace(/^!/, '')
      if (!text.startsWith('.') && !text.startsWith('/')) return
      const base = text.startsWith('/') ? root : dirname(context.filename)
      const local = text.startsWith('/') ? `.${text}` : text
      const parts = local.split('/')
      const fixed = parts.slice(0, parts.findIndex((part) => GLOB_CHARACTER.test(part))).join('/')
      const top = posix(relative(root, resolve(base, fixed)))
      if (top === '') {
        context.report({
          node,
          message: `import.meta.glob('${pattern.value}') spans the top folders of web/: the layer rule cannot check it.`,
        })
        return
      }
      const path = posix(relative(root, resolve(base, local)))
      const message = refusal({ folder: folderOf(root, `${top}/`), path })
      if (message) context.report({ node, message })
    }

    const importedNames = (node) =>
      (node.specifiers ?? []).map((s) => s.imported?.name ?? s.local?.name ?? '').filter(Boolean)

    return {
      Program(node) {
        if (!(from in mayUse)) {
          context.report({
            node,
            message: `web/${from} is no folder of the layer rule: give it its list in mayUse (web/eslint.config.js).`,
          })
        }
      },
      ImportDeclaration: (node) => check(node, node.source, importedNames(node)),
      ExportNamedDeclaration: (node) => node.source && check(node, node.source, importedNames(node)),
      ExportAllDeclaration: (node) => check(node, node.source, []),
      ImportExpression: (node) => check(node, node.source, []),
      CallExpression(node) {
        if (!isImportMeta(node.callee, 'glob')) return
        const [patterns] = node.arguments
        for (const pattern of patterns?.type === 'ArrayExpression' ? patterns.elements : [patterns])
          checkGlob(node, pattern)
      },
      NewExpression(node) {
        const [address, base] = node.arguments
        if (node.callee.type === 'Identifier' && node.callee.name === 'URL' && isImportMeta(base, 'url')) {
          check(node, address, [], 'new URL(…, import.meta.url)')
        }
      },
    }
  },
}
