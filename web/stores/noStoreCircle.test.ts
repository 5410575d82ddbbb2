// The stores depend one way: each store imports only stores below it, and
// the start-up and sign-in stores, which order the others, sit on top. A
// circle would make the order in which they are made decide what they see.
// This folder holds the stores and nothing else.
import { readdirSync, readFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'

const folder = dirname(fileURLToPath(import.meta.url))
const modules = readdirSync(folder)
  .filter((name) => name.endsWith('.ts') && !/\.(test|testkit)\.ts$/.test(name))
  .map((name) => name.slice(0, -3))

// The modules of this folder that `name` imports, statically or by import().
function importsOf(name: string): string[] {
  const text = readFileSync(join(folder, `${name}.ts`), 'utf8')
  const found = [...text.matchAll(/(?:from\s+|import\()\s*'\.\/([\w]+)'/g)].map((match) => match[1])
  return [...new Set(found)].filter((target) => modules.includes(target))
}

// A path that leads from a module back to itself, or null.
function findCircle(): string[] | null {
  const done = new Set<string>()
  const visit = (name: string, path: string[]): string[] | null => {
    if (path.includes(name)) return [...path.slice(path.indexOf(name)), name]
    if (done.has(name)) return null
    for (const target of importsOf(name)) {
      const circle = visit(target, [...path, name])
      if (circle) return circle
    }
    done.add(name)
    return null
  }
  for (const name of modules) {
    const circle = visit(name, [])
    if (circle) return circle
  }
  return null
}

describe('the stores', () => {
  // Plain modules sit in the folder of their job, beside the code that uses them.
  it('are the only modules of this folder', () => {
    const plain = modules.filter((name) => !readFileSync(join(folder, `${name}.ts`), 'utf8').includes('defineStore('))
    expect(plain).toEqual([])
  })

  it('import one another without a circle', () => {
    expect(modules).toContain('library')
    expect(findCircle()).toBeNull()
  })

  it('leave the start-up order to the start-up store', () => {
    const orderers = modules.filter((name) => importsOf(name).includes('startup'))
    expect(orderers).toEqual([])
    expect(importsOf('startup')).toEqual(expect.arrayContaining(['app', 'session', 'library', 'chatWindow']))
  })
})
