import { createI18n, type MessageCompiler, type MessageFunction } from 'vue-i18n'
import { describe, expect, it } from 'vitest'
import { messages } from '../i18n/messages'
import { catalogSource } from './precompiledCatalogs'

type Catalog = { [key: string]: string | Catalog }

function keysOf(catalog: Catalog, prefix = ''): string[] {
  return Object.entries(catalog).flatMap(([key, value]) =>
    typeof value === 'string' ? [`${prefix}${key}`] : keysOf(value, `${prefix}${key}.`),
  )
}

// What the built pages do: the catalog as the plugin writes it, run, with the
// remaining strings shown as they are (i18n/compiledTexts.ts).
function builtInstance(locale: string, catalog: Catalog) {
  const compiled = new Function(`return ${catalogSource(catalog)}`)()
  const asItIs: MessageCompiler = (text) => (() => text) as MessageFunction<string>
  return createI18n({ legacy: false, locale, messages: { [locale]: compiled }, messageCompiler: asItIs })
}

describe('catalogSource', () => {
  // Every text of every catalog, with and without a plural count, reads the
  // same from the compiled catalog as from its source.
  it.each(Object.entries(messages))('compiles the %s catalog into the same texts', (locale, catalog) => {
    const source = createI18n({ legacy: false, locale, messages: { [locale]: catalog } })
    const built = builtInstance(locale, catalog as unknown as Catalog)
    const params = { n: 3, title: 'T', appName: 'A', status: 500, category: 'C', count: 2, name: 'N' }
    for (const key of keysOf(catalog as unknown as Catalog)) {
      expect(built.global.t(key, params), key).toBe(source.global.t(key, params))
      expect(built.global.t(key, 1), key).toBe(source.global.t(key, 1))
    }
  })

  it.each([
    ['a placeholder', { a: 'Attached to: {title}' }, { title: 'Chat' }, 'Attached to: Chat'],
    ['a literal', { a: "at {'@'} home" }, {}, 'at @ home'],
    ['a plain text', { a: 'Plain, with "quotes" and \\ slash' }, {}, 'Plain, with "quotes" and \\ slash'],
  ])('keeps %s', (_, catalog, params, text) => {
    expect(builtInstance('en', catalog).global.t('a', params)).toBe(text)
  })

  it('names the key of a text that does not compile', () => {
    expect(() => catalogSource({ group: { broken: 'Open {brace' } })).toThrow(/group\.broken/)
  })
})
