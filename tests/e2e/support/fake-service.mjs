// The fake online service for a test or a group of tests, the program's
// homes and starts that talk to it, and the e-mail sign-in through the page
// that those tests begin with. Everything it starts ends when the test (or
// the group) ends, in reverse order: the programs, the homes, the service.
import { rmSync } from 'node:fs'
import { makeHome, startHost } from '../harness.mjs'
import { startFakeService } from '../../fixtures/fake-service/server.mjs'
import { exists } from './page-expressions.mjs'

// Within a test, `useFakeService(t)` ends everything with the test; a group
// that starts it in a `before` hook calls `end()` in its `after` hook.
export async function useFakeService(t) {
  const cleanups = []
  const atEnd = (step) => cleanups.push(step)
  const end = async () => {
    while (cleanups.length > 0) await cleanups.pop()()
  }
  t?.after(end)
  const service = await startFakeService()
  atEnd(() => service.stop())

  return {
    service,
    end,
    // An account the service knows, with its password beside the user and tokens.
    account(fields) {
      return { ...service.signIn(fields), password: fields.password }
    },
    // A home of its own for the program, removed at the end.
    home() {
      const home = makeHome()
      atEnd(() => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }))
      return home
    },
    // The test build of the program on `home` (a fresh one unless given),
    // pointed at this service; stopped at the end if the test has not.
    async start({ home = this.home(), ...options } = {}) {
      const host = await startHost({ home, fakeService: service, ...options })
      atEnd(() => host.stop())
      return host
    },
  }
}

// Opens the sign-in dialog and, in it, the e-mail form of `button`
// (`email-login` or `email-register`).
export async function openEmailDialog(host, button) {
  await host.click('[data-testid=login]')
  await host.waitFor(exists('[data-testid=login-dialog]'))
  await host.click(`[data-testid=${button}]`)
  await host.waitFor(exists('[data-testid=email-dialog]'))
}

// Signs in with `account`'s e-mail address and password as a user does, and
// waits for `signedIn` (a page expression; by default the log-out button).
export async function signInByEmail(
  host,
  account,
  { signedIn = exists('[data-testid=logout]'), timeoutMs = 20000 } = {},
) {
  await host.waitFor(exists('[data-testid=login]'), { timeoutMs })
  await openEmailDialog(host, 'email-login')
  await host.fill('#auth-email', account.user?.email ?? account.email)
  await host.fill('#auth-password', account.password)
  await host.click('[data-testid=email-submit]')
  await host.waitFor(signedIn, { timeoutMs })
}
