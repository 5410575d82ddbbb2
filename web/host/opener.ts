// Opening things outside the program: an address (mailto, tel, http, https)
// in the system's handler, a file with its default program, an item shown
// in its folder.
import { invoke } from './core'

export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:opener|open_url', { url })
}

export function openPath(path: string): Promise<void> {
  return invoke<void>('plugin:opener|open_path', { path })
}

export function revealItemInDir(path: string): Promise<void> {
  return invoke<void>('plugin:opener|reveal_item_in_dir', { path })
}
