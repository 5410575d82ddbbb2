// The file-system service replaces a whole file only once the new bytes are
// complete: a write that fails (a folder that takes no new files, a disk that
// runs full) leaves the old file's bytes, and nothing half-written beside it.
// Called from the main page through the bridge, as the front end's export does;
// a write that found no room is refused with the code disk_full.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { startHost } from './harness.mjs'
import { fill } from './support/small-disk.mjs'

let host
let dataDir // the program's data folder, as the service resolves it

before(async () => {
  host = await startHost()
  const probe = await host.invoke('plugin:fs|write_text_file', {
    path: 'probe.txt',
    base_dir: 'app_data',
    contents: 'probe',
  })
  assert.equal(probe.ok, true, probe.payload)
  dataDir = execFileSync('find', [host.home, '-name', 'probe.txt', '-path', '*tw.kestrune.velbrook*'])
    .toString()
    .trim()
    .split('\n')
    .map((p) => path.dirname(p))[0]
  assert.ok(dataDir, 'the data folder was not found')
})

after(() => host?.stop())

const run = (command, args) => {
  try {
    execFileSync(command, args, { stdio: 'ignore' })
    return true
  } catch {
    return false
  }
}

// Each way of making the overwrite fail: how to set it up (false: not
// possible on this machine) and how to undo it.
const failures = [
  {
    what: 'the folder takes no new files',
    // Root writes through permissions, so an immutable folder stands in for a read-only one there.
    setup: (dir) => (process.getuid() === 0 ? run('chattr', ['+i', dir]) : run('chmod', ['0555', dir])),
    undo: (dir) => (process.getuid() === 0 ? run('chattr', ['-i', dir]) : run('chmod', ['0755', dir])),
    newBytes: 'new text that never lands',
    code: 'failed',
  },
  {
    what: 'the disk runs full (a 64 KiB tmpfs)',
    setup: (dir) => run('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', dir]),
    undo: (dir) => run('umount', [dir]),
    newBytes: 'n'.repeat(256 * 1024),
    cause: /: No space left on device$/,
    code: 'disk_full',
  },
  {
    // Bytes that fit a write buffer reach the disk only when the file is
    // flushed: that failure must fail the write too.
    what: 'the disk is full already and the new text is short (a filled 64 KiB tmpfs)',
    setup: (dir) => run('mount', ['-t', 'tmpfs', '-o', 'size=64k', 'tmpfs', dir]),
    filled: (dir) => fill(dir) === 0,
    undo: (dir) => run('umount', [dir]),
    newBytes: 'short new text',
    cause: /: No space left on device$/,
    code: 'disk_full',
  },
]

for (const failure of failures) {
  test(`a failed overwrite when ${failure.what} leaves the old bytes`, async (t) => {
    const name = failure.what.replace(/\W+/g, '-')
    const dir = path.join(dataDir, name)
    mkdirSync(dir, { recursive: true })
    const file = path.join(dir, 'library.json')
    writeFileSync(file, 'old bytes')
    if (!failure.setup(dir)) return t.skip(`cannot set up "${failure.what}" here`)
    t.after(() => failure.undo(dir))
    // A mount hides what was in the folder: the old file is written on it.
    if (!existsSync(file)) writeFileSync(file, 'old bytes')
    if (failure.filled && !failure.filled(dir)) return t.skip('the file system could not be filled')
    const relative = `${name}/library.json`

    for (const [op, args] of [
      ['write_text_file', { contents: failure.newBytes }],
      ['write_file', { data: Buffer.from(failure.newBytes).toString('base64') }],
    ]) {
      const reply = await host.invoke(`plugin:fs|${op}`, { path: relative, base_dir: 'app_data', ...args })
      assert.equal(reply.ok, false, `${op}: ${reply.payload}`)
      assert.match(reply.value, /^Failed to write file .*library\.json: /, op)
      if (failure.cause) assert.match(reply.value, failure.cause, op)
      assert.equal(reply.code, failure.code, op)
      assert.equal(readFileSync(file, 'utf8'), 'old bytes', op)
      assert.deepEqual(
        readdirSync(dir).filter((n) => !n.startsWith('filler-')),
        ['library.json'],
        op,
      )
    }

    failure.undo(dir)
    const ok = await host.invoke('plugin:fs|write_text_file', {
      path: relative,
      base_dir: 'app_data',
      contents: 'replaced',
    })
    assert.equal(ok.ok, true, ok.payload)
    assert.equal(readFileSync(file, 'utf8'), 'replaced')
  })
}
