// A stand-in for xdg-open in a bin folder of a test home: it appends its
// arguments to a file, which tells what the host asked the system to open.
// Put `bin` first on the host's PATH.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import path from 'node:path'

export function fakeOpener(home) {
  const bin = path.join(home, 'bin')
  mkdirSync(bin, { recursive: true })
  const record = path.join(home, 'opened.txt')
  writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${record}'\n`)
  chmodSync(path.join(bin, 'xdg-open'), 0o755)
  return { bin, opened: () => (existsSync(record) ? readFileSync(record, 'utf8') : '') }
}
