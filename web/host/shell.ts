// Opens an address (mailto, tel, http, https) in the system's handler, such
// as a web page in the system browser.
import { invoke } from './core'

export function open(url: string): Promise<void> {
  return invoke<void>('plugin:shell|open', { url })
}
