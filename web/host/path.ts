// The program's folders and the user's known folders, and path helpers.
// Nothing here touches the disk.
import { invoke } from './core'

export type FolderName =
  | 'app_config'
  | 'app_data'
  | 'app_local_data'
  | 'app_cache'
  | 'app_log'
  | 'home'
  | 'temp'
  | 'config'
  | 'data'
  | 'cache'
  | 'desktop'
  | 'document'
  | 'download'
  | 'picture'
  | 'audio'
  | 'video'

// The folder's absolute path, with `path` (relative) joined to it when given.
export function resolveDirectory(directory: FolderName, path?: string): Promise<string> {
  return invoke<string>('plugin:path|resolve_directory', path === undefined ? { directory } : { directory, path })
}

export const appConfigDir = () => resolveDirectory('app_config')
export const appDataDir = () => resolveDirectory('app_data')
export const appLocalDataDir = () => resolveDirectory('app_local_data')
export const appCacheDir = () => resolveDirectory('app_cache')
export const appLogDir = () => resolveDirectory('app_log')
export const homeDir = () => resolveDirectory('home')
export const tempDir = () => resolveDirectory('temp')

export const join = (...paths: string[]) => invoke<string>('plugin:path|join', { paths })
export const resolve = (...paths: string[]) => invoke<string>('plugin:path|resolve', { paths })
export const normalize = (path: string) => invoke<string>('plugin:path|normalize', { path })
export const dirname = (path: string) => invoke<string>('plugin:path|dirname', { path })
export const basename = (path: string, ext?: string) =>
  invoke<string>('plugin:path|basename', ext === undefined ? { path } : { path, ext })
export const extname = (path: string) => invoke<string>('plugin:path|extname', { path })
export const isAbsolute = (path: string) => invoke<boolean>('plugin:path|is_absolute', { path })
