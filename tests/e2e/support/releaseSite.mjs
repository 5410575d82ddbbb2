// A release site on loopback for the updater: a manifest and an installer
// package signed with a test key (minisign), served in slow pieces so that a
// test can watch the progress. The installer only leaves a mark file.
import { execFileSync } from 'node:child_process'
import { createServer } from 'node:http'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'

const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

export async function startReleaseSite({
  version = '9.9.9',
  notes = 'Test release',
  pieces = 10,
  pieceDelayMs = 150,
} = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), 'velbrook-release-site-'))
  const mark = path.join(dir, 'installed.mark')
  for (const key of ['good', 'other'])
    execFileSync(
      'minisign',
      ['-G', '-W', '-f', '-p', path.join(dir, `${key}.pub`), '-s', path.join(dir, `${key}.key`)],
      { stdio: 'ignore' },
    )
  const installer = path.join(dir, 'installer.sh')
  writeFileSync(installer, `#!/bin/sh\necho installed > '${mark}'\n` + `# ${'x'.repeat(98)}\n`.repeat(2000))
  const signature = (key) => {
    execFileSync(
      'minisign',
      ['-S', '-s', path.join(dir, `${key}.key`), '-m', installer, '-x', `${installer}.minisig`],
      { stdio: 'ignore' },
    )
    return readFileSync(`${installer}.minisig`).toString('base64')
  }
  const signatures = { good: signature('good'), other: signature('other') }
  const pkg = readFileSync(installer)
  const state = { signedBy: 'good' }

  const server = createServer(async (req, res) => {
    if (req.url === '/latest.json') {
      res.writeHead(200, { 'content-type': 'application/json' })
      res.end(
        JSON.stringify({
          version,
          notes,
          pub_date: '2026-12-01T09:00:00Z',
          platforms: { 'linux-x86_64': { url: `${site.origin}/pkg`, signature: signatures[state.signedBy] } },
        }),
      )
    } else if (req.url === '/pkg') {
      res.writeHead(200, { 'content-length': pkg.length })
      const size = Math.ceil(pkg.length / pieces)
      for (let at = 0; at < pkg.length; at += size) {
        res.write(pkg.subarray(at, at + size))
        await sleep(pieceDelayMs)
      }
      res.end()
    } else res.writeHead(404).end()
  })
  await new Promise((r) => server.listen(0, '127.0.0.1', r))

  const site = {
    origin: `http://127.0.0.1:${server.address().port}`,
    mark,
    packageSize: pkg.length,
    // Sign the offered package with the other key: its signature no longer verifies.
    signWithOtherKey: () => (state.signedBy = 'other'),
    // The environment that points the host's updater here.
    env: () => ({
      VELBROOK_UPDATER_ENDPOINT: `${site.origin}/latest.json`,
      VELBROOK_UPDATER_PUBKEY: readFileSync(path.join(dir, 'good.pub')).toString('base64'),
    }),
    stop: async () => {
      server.closeAllConnections?.()
      await new Promise((r) => server.close(r))
      rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
    },
  }
  return site
}
