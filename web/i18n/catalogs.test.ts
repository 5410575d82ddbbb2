import { readdirSync, readFileSync } from 'node:fs'
import { dirname, join, relative, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'
import { messages, SUPPORTED_LOCALES } from './messages'
import { createTextI18n } from './textI18n'

type Catalog = { [key: string]: string | Catalog }

/** Every text of a catalog by its dotted key; a leaf that is not a text is kept as-is. */
function flatten(catalog: Catalog, prefix = ''): Map<string, unknown> {
  const out = new Map<string, unknown>()
  for (const [name, value] of Object.entries(catalog)) {
    const key = prefix ? `${prefix}.${name}` : name
    if (value !== null && typeof value === 'object') {
      for (const [k, v] of flatten(value, key)) out.set(k, v)
    } else {
      out.set(key, value)
    }
  }
  return out
}

const flat = Object.fromEntries(
  SUPPORTED_LOCALES.map((locale) => [locale, flatten(messages[locale] as unknown as Catalog)]),
) as Record<(typeof SUPPORTED_LOCALES)[number], Map<string, unknown>>

const englishKeys = [...flat.en.keys()]

const PLACEHOLDER = /\{([A-Za-z_]\w*)\}/g

function placeholderNames(text: string): string[] {
  return [...new Set([...text.matchAll(PLACEHOLDER)].map((m) => m[1]))].sort()
}

// Counted texts ("…Count" keys) hold one form, or the singular and plural
// forms separated by " | ", each with the count as {n}.
const isPluralKey = (key: string) => key.endsWith('Count')
const pluralForms = (key: string, text: string) => (isPluralKey(key) ? text.split(' | ') : [text])

describe('catalog contents', () => {
  it.each(SUPPORTED_LOCALES)('%s holds exactly the English key set, each a non-empty text', (locale) => {
    const catalog = flat[locale]
    expect([...catalog.keys()].sort()).toEqual([...englishKeys].sort())
    const notTexts = [...catalog].filter(([, v]) => typeof v !== 'string' || v.trim() === '').map(([k]) => k)
    expect(notTexts).toEqual([])
  })

  it.each(SUPPORTED_LOCALES)('%s uses the same placeholders as English for every key', (locale) => {
    const differing = englishKeys.filter(
      (key) =>
        placeholderNames(flat[locale].get(key) as string).join() !==
        placeholderNames(flat.en.get(key) as string).join(),
    )
    expect(differing).toEqual([])
  })

  // One form of the ellipsis in every language, the one the quoted texts use.
  it.each(SUPPORTED_LOCALES)('%s writes an ellipsis as three full stops', (locale) => {
    const offending = [...flat[locale]].filter(([, text]) => String(text).includes('\u2026')).map(([key]) => key)
    expect(offending).toEqual([])
  })

  it.each(SUPPORTED_LOCALES)('%s texts carry no message syntax besides {name} placeholders', (locale) => {
    const offending = [...flat[locale]]
      .filter(([key, text]) =>
        /[{}@$|]/.test(
          pluralForms(key, text as string)
            .join('')
            .replace(PLACEHOLDER, ''),
        ),
      )
      .map(([key, text]) => `${key}: ${text}`)
    expect(offending).toEqual([])
  })

  it.each(SUPPORTED_LOCALES)('%s texts render through vue-i18n unchanged apart from their placeholders', (locale) => {
    const { t } = createTextI18n(locale, locale).global
    const wrong: string[] = []
    for (const [key, raw] of flat[locale]) {
      if (isPluralKey(key)) continue
      const text = raw as string
      const params = Object.fromEntries(placeholderNames(text).map((name) => [name, `<${name}>`]))
      const expected = text.replace(PLACEHOLDER, (_, name: string) => `<${name}>`)
      const rendered = t(key, params)
      if (rendered !== expected) wrong.push(`${key}: ${rendered}`)
    }
    expect(wrong).toEqual([])
  })
})

describe('counted texts', () => {
  const pluralKeys = englishKeys.filter(isPluralKey)

  it('exist, and English has a singular and a plural form of each', () => {
    expect(pluralKeys.length).toBeGreaterThan(0)
    for (const key of pluralKeys) expect(pluralForms(key, flat.en.get(key) as string)).toHaveLength(2)
  })

  it.each(SUPPORTED_LOCALES)(
    '%s picks the singular for 1 and the plural for 0 and 5, with the count in it',
    (locale) => {
      const { t } = createTextI18n(locale, locale).global
      const wrong: string[] = []
      for (const key of pluralKeys) {
        const forms = pluralForms(key, flat[locale].get(key) as string)
        for (const n of [0, 1, 5]) {
          const form = forms.length === 1 || n !== 1 ? forms[forms.length - 1] : forms[0]
          const rendered = t(key, { n }, n)
          if (rendered !== form.replace('{n}', String(n))) wrong.push(`${key} ${n}: ${rendered}`)
        }
      }
      expect(wrong).toEqual([])
    },
  )
})

// Keys looked up with a literal argument: t('a.b'), $t("a.b"), i18n.global.t(`a.b`, …).
// Keys built at run time (concatenation, template interpolation) are not seen.
const LOOKUP = /(?<![\w$])\$?t\(\s*(['"`])([^'"`$\\\n]*)\1(?=\s*[,)])/g

function lookedUpKeys(source: string): string[] {
  return [...source.matchAll(LOOKUP)].map((m) => m[2])
}

const WEB_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..')
const SKIPPED_DIRS = new Set(['node_modules', 'dist', '__tests__'])

function frontEndSources(dir: string): string[] {
  const files: string[] = []
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (entry.name.startsWith('.') || SKIPPED_DIRS.has(entry.name)) continue
    const path = join(dir, entry.name)
    if (entry.isDirectory()) files.push(...frontEndSources(path))
    else if (/\.(ts|vue)$/.test(entry.name) && !/\.(test|spec)\.ts$/.test(entry.name)) files.push(path)
  }
  return files
}

describe('keys used by the front end', () => {
  it.each([
    ["t('phrases.search')", ['phrases.search']],
    ['{{ $t("giphy.title") }}', ['giphy.title']],
    ['i18n.global.t(`toast.importComplete`, { successCount })', ['toast.importComplete']],
    ["showToast(t('a.b'), 'error'); t(\"c.d\")", ['a.b', 'c.d']],
    ["[t('a.b'),t('c.d')]", ['a.b', 'c.d']],
    ["split('x.y'); format('p.q'); import('./m.ts')", []],
    ["t(`teamSharing.${role}`); t('settings.' + key)", []],
  ])('the scan reads %s as %j', (source, keys) => {
    expect(lookedUpKeys(source)).toEqual(keys)
  })

  it('every literal key in web/**/*.ts and *.vue exists in all five catalogs', () => {
    const files = frontEndSources(WEB_ROOT)
    expect(files.map((file) => relative(WEB_ROOT, file))).toContain(join('i18n', 'index.ts'))
    const missing: string[] = []
    for (const file of files) {
      for (const key of lookedUpKeys(readFileSync(file, 'utf8'))) {
        const lacking = SUPPORTED_LOCALES.filter((locale) => typeof flat[locale].get(key) !== 'string')
        if (lacking.length) missing.push(`${relative(WEB_ROOT, file)}: ${key} (${lacking.join(', ')})`)
      }
    }
    expect(missing).toEqual([])
  })
})
