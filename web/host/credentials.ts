// The host's protected credential store (the platform's secret service):
// one secret text under a name. Failures reject with the host's error text.
import { invoke } from './core'

export function setSecret(name: string, value: string): Promise<void> {
  return invoke<null>('plugin:credentials|set', { name, value }).then(() => undefined)
}

// The stored secret, or null when nothing is stored under the name.
export function getSecret(name: string): Promise<string | null> {
  return invoke<string | null>('plugin:credentials|get', { name })
}

// Deleting a name that holds nothing succeeds.
export function deleteSecret(name: string): Promise<void> {
  return invoke<null>('plugin:credentials|delete', { name }).then(() => undefined)
}

// A value for `name` is on its way (the answer of a request that replaces
// it): a quit until releaseSecret waits for it, within its bound.
export function reserveSecret(name: string): Promise<void> {
  return invoke<null>('plugin:credentials|reserve', { name }).then(() => undefined)
}

export function releaseSecret(name: string): Promise<void> {
  return invoke<null>('plugin:credentials|release', { name }).then(() => undefined)
}
