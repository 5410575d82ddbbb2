import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { commandsNoPageCalls, hostCommandNames } from './commands'

const HOST_SOURCES = join(__dirname, '../../src/main')

// Every command name the host's table registers: `table.add({"name", …` or
// `table.add({.name = "name", …` in the command files under src/main.
function hostTableNames(): string[] {
  const names: string[] = []
  for (const file of readdirSync(HOST_SOURCES, { recursive: true, encoding: 'utf8' })) {
    if (!file.endsWith('.cpp')) continue
    const source = readFileSync(join(HOST_SOURCES, file), 'utf8')
    for (const match of source.matchAll(/table\.add\(\s*\{\s*(?:\.name\s*=\s*)?"([^"]+)"/g)) names.push(match[1])
  }
  return names
}

describe('host commands', () => {
  it('has one function or a no-page-call entry for each command of the host table, and none besides', () => {
    const host = hostTableNames()
    expect(host.length).toBeGreaterThan(0)
    const declared = [...hostCommandNames, ...commandsNoPageCalls]
    expect(declared.sort()).toEqual([...host].sort())
    expect(new Set(declared).size).toBe(declared.length)
  })
})
