// Ending or restarting the program. The built-in capability grants neither:
// both fail with "Command <name> not allowed by ACL".
import { invoke } from './core'

export function exit(code = 0): Promise<void> {
  return invoke<void>('plugin:process|exit', { code })
}

export function relaunch(): Promise<void> {
  return invoke<void>('plugin:process|restart')
}
