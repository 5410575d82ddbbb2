// Whole-file reading and writing through the host's file-system service.
// The host acts only inside the program's own folders and on paths that the
// user picked in an open or save dialog of this run; other paths are refused
// with "forbidden path: <path>". Paths are absolute, or relative to one of
// the program's folders given as `baseDir`.
import { invoke } from './core'
import { base64ToBytes, bytesToBase64 } from './base64'

export type BaseDirectory = 'app_config' | 'app_data' | 'app_local_data' | 'app_cache' | 'app_log'

export interface FsOptions {
  baseDir?: BaseDirectory
}

export interface WriteFileOptions extends FsOptions {
  // Add to the end of the file instead of replacing it.
  append?: boolean
  // Create a missing file (default true).
  create?: boolean
  // Fail when the file exists already.
  createNew?: boolean
}

export interface RecursiveOptions extends FsOptions {
  recursive?: boolean
}

export interface DirEntry {
  name: string
  isDirectory: boolean
  isFile: boolean
  isSymlink: boolean
}

const call = <T>(operation: string, args: Record<string, unknown>) => invoke<T>(`plugin:fs|${operation}`, args)

function target(path: string, options?: FsOptions): Record<string, unknown> {
  return options?.baseDir ? { path, base_dir: options.baseDir } : { path }
}

function writeFlags(options?: WriteFileOptions): Record<string, unknown> {
  const flags: Record<string, unknown> = {}
  if (options?.append !== undefined) flags.append = options.append
  if (options?.create !== undefined) flags.create = options.create
  if (options?.createNew !== undefined) flags.create_new = options.createNew
  return flags
}

// Base64 for the bytes that travel in JSON; chunked so that large files do
// not overflow the argument list of String.fromCharCode.
export { bytesToBase64, base64ToBytes } from './base64'

// Reads take only a regular file (a device or a pipe is refused), and at
// most `maxBytes` of it: a larger file is refused, however it grew.
export interface ReadFileOptions extends FsOptions {
  maxBytes?: number
}

function readArgs(path: string, options?: ReadFileOptions): Record<string, unknown> {
  const args = target(path, options)
  return options?.maxBytes !== undefined ? { ...args, max_bytes: options.maxBytes } : args
}

export async function readFile(path: string, options?: ReadFileOptions): Promise<Uint8Array> {
  return base64ToBytes(await readFileAsBase64(path, options))
}

// The file's bytes as the Base64 text they cross the bridge in, for a reader
// that decodes them elsewhere (in a worker).
export function readFileAsBase64(path: string, options?: ReadFileOptions): Promise<string> {
  return call<string>('read_file', readArgs(path, options))
}

// The file's bytes as UTF-8 text: a leading byte-order mark is dropped and
// invalid sequences become U+FFFD.
export function readTextFile(path: string, options?: ReadFileOptions): Promise<string> {
  return call<string>('read_text_file', readArgs(path, options))
}

export function writeFile(path: string, data: Uint8Array, options?: WriteFileOptions): Promise<void> {
  return call<void>('write_file', { ...target(path, options), ...writeFlags(options), data: bytesToBase64(data) })
}

// Writes the text as its UTF-8 bytes.
export function writeTextFile(path: string, contents: string, options?: WriteFileOptions): Promise<void> {
  return call<void>('write_text_file', { ...target(path, options), ...writeFlags(options), contents })
}

export interface FileInfo {
  size: number
  isFile: boolean
  isDirectory: boolean
}

// The size and kind of a file without reading it; fails for a missing path.
export async function stat(path: string, options?: FsOptions): Promise<FileInfo> {
  const info = await call<{ size: number; is_file: boolean; is_directory: boolean }>('stat', target(path, options))
  return { size: info.size, isFile: info.is_file, isDirectory: info.is_directory }
}

export function exists(path: string, options?: FsOptions): Promise<boolean> {
  return call<boolean>('exists', target(path, options))
}

// Creates an empty file, or empties an existing one.
export function create(path: string, options?: FsOptions): Promise<void> {
  return call<void>('create', target(path, options))
}

export function remove(path: string, options?: RecursiveOptions): Promise<void> {
  return call<void>('remove', { ...target(path, options), recursive: options?.recursive ?? false })
}

export function mkdir(path: string, options?: RecursiveOptions): Promise<void> {
  return call<void>('mkdir', { ...target(path, options), recursive: options?.recursive ?? false })
}

interface HostDirEntry {
  name: string
  is_directory: boolean
  is_file: boolean
  is_symlink: boolean
}

export async function readDir(path: string, options?: FsOptions): Promise<DirEntry[]> {
  const entries = await call<HostDirEntry[]>('read_dir', target(path, options))
  return entries.map((e) => ({ name: e.name, isDirectory: e.is_directory, isFile: e.is_file, isSymlink: e.is_symlink }))
}
