import { baseCompile } from '@intlify/message-compiler'
import type { Plugin } from 'vite'

// The catalogs that are plain data (en.ts puts the two English parts together).
const CATALOG = /\/i18n\/(en-start|en-later|ja|ko|zh-CN|zh-TW)\.ts$/
// The characters that make a text more than itself in the message syntax.
const SYNTAX = /[{}|@%]/

type Catalog = { [key: string]: string | Catalog }

/** One text as JavaScript: itself when it has no syntax, else its message function. */
function messageSource(text: string, key: string): string {
  if (!SYNTAX.test(text)) return JSON.stringify(text)
  const { code } = baseCompile(text, {
    location: false,
    onError: (error) => {
      throw new Error(`The interface text ${key} cannot be compiled: ${error.message}`)
    },
  })
  return `(${code})`
}

/** A catalog as a JavaScript object expression, its texts compiled. */
export function catalogSource(catalog: Catalog, path = ''): string {
  const entries = Object.entries(catalog).map(([key, value]) => {
    const at = path ? `${path}.${key}` : key
    return `${JSON.stringify(key)}:${typeof value === 'string' ? messageSource(value, at) : catalogSource(value, at)}`
  })
  return `{${entries.join(',')}}`
}

// The built pages take the catalogs' texts already compiled into message
// functions, so that they run vue-i18n without its message compiler, which
// would otherwise be part of every page's start-up scripts (the build drops
// it; i18n/compiledTexts.ts shows the remaining strings as they are). A catalog is
// plain data: its module, once its types are stripped, is run here as it is.
export function precompiledCatalogs(): Plugin {
  return {
    name: 'velbrook-precompiled-catalogs',
    enforce: 'post',
    apply: 'build',
    async transform(code, id) {
      if (!CATALOG.test(id)) return null
      // eslint-disable-next-line layers/may-use -- the catalog's own code as a data URL, no module of the tree
      const module = await import(`data:text/javascript;base64,${Buffer.from(code).toString('base64')}`)
      return { code: `export default ${catalogSource(module.default)}`, map: null }
    },
  }
}
