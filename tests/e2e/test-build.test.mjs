// The test build: its pages reach the fake service that the test started,
// each host its own; the shipped program ignores the test settings file.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { startHost } from './harness.mjs'
import { startFakeService } from '../fixtures/fake-service/server.mjs'

const SIGNED_IN = JSON.stringify({ id: 'user-e2e-1', email: 'e2e@example.test', display_name: 'E2E' })

// A stored user makes the next start load the library from the service,
// since the user's local cache is empty.
async function restartSignedIn(host) {
  await host.evaluate(`localStorage.setItem('user', ${JSON.stringify(SIGNED_IN)})`)
  await host.send('Page.reload')
}

const libraryReads = (service) => service.requests.filter((r) => r.method === 'GET' && r.path === '/categories')

test('two test-build hosts each reach their own fake service', async (t) => {
  const services = [await startFakeService(), await startFakeService()]
  t.after(() => Promise.all(services.map((s) => s.stop())))
  const hosts = []
  for (const service of services) {
    const host = await startHost({ fakeService: service })
    t.after(() => host.stop())
    hosts.push(host)
  }
  for (const host of hosts) await restartSignedIn(host)
  for (const service of services) {
    const deadline = Date.now() + 15000
    while (libraryReads(service).length === 0 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100))
    assert.equal(libraryReads(service).length, 1, `requests seen: ${service.requests.map((r) => r.path).join(', ')}`)
  }
})

test('the shipped program does not read the test settings file', async (t) => {
  const service = await startFakeService()
  t.after(() => service.stop())
  const { writeTestSettings, makeHome } = await import('./harness.mjs')
  const home = makeHome()
  writeTestSettings(`${home}/.config`, { fakeOrigin: service.origin })
  const host = await startHost({ home })
  t.after(async () => {
    await host.stop()
    ;(await import('node:fs')).rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 })
  })
  await restartSignedIn(host)
  await host.waitFor(`document.querySelector('[data-testid=title-bar]') !== null`)
  await new Promise((r) => setTimeout(r, 2000))
  assert.deepEqual(service.requests, [])
})
