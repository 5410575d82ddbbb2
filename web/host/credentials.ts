// The host's protected credential store (the platform's secret service):
// one secret text under a name. Failures reject with the host's refusal.
import { invoke, type InvokeArgs } from './core'

// The host loads the secret service's client libraries at the store's first
// question, on the thread that also answers the page's own requests: a
// question asked while the page is still loading waits for its load event.
function pageLoaded(): Promise<void> {
  if (document.readyState === 'complete') return Promise.resolve()
  return new Promise((resolve) => window.addEventListener('load', () => resolve(), { once: true }))
}

async function ask<T>(operation: string, args: InvokeArgs): Promise<T> {
  await pageLoaded()
  return invoke<T>(`plugin:credentials|${operation}`, args)
}

export function setSecret(name: string, value: string): Promise<void> {
  return ask<null>('set', { name, value }).then(() => undefined)
}

// The stored secret, or null when nothing is stored under the name.
export function getSecret(name: string): Promise<string | null> {
  return ask<string | null>('get', { name })
}

// Deleting a name that holds nothing succeeds.
export function deleteSecret(name: string): Promise<void> {
  return ask<null>('delete', { name }).then(() => undefined)
}

// A value for `name` is on its way (the answer of a request that replaces
// it): a quit until releaseSecret waits for it, within its bound.
export function reserveSecret(name: string): Promise<void> {
  return ask<null>('reserve', { name }).then(() => undefined)
}

export function releaseSecret(name: string): Promise<void> {
  return ask<null>('release', { name }).then(() => undefined)
}
