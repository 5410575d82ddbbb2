// The host's dialogs: message boxes and file dialogs, modal to this page's
// window. A path the user picks may then be read or written with ./fs.
import { invoke } from './core'

export type MessageKind = 'info' | 'warning' | 'error'

export interface MessageDialogOptions {
  title?: string
  kind?: MessageKind
  okLabel?: string
  cancelLabel?: string
}

export interface DialogFilter {
  name: string
  // Without the dot, e.g. ["xls", "xlsx"]; "*" for every file.
  extensions: string[]
}

export interface OpenDialogOptions {
  title?: string
  defaultPath?: string
  filters?: DialogFilter[]
  multiple?: boolean
  directory?: boolean
}

export interface SaveDialogOptions {
  title?: string
  // A folder, a file name, or a full path to propose.
  defaultPath?: string
  filters?: DialogFilter[]
}

function messageArgs(message: string, options?: string | MessageDialogOptions): Record<string, unknown> {
  const o: MessageDialogOptions = typeof options === 'string' ? { title: options } : (options ?? {})
  const args: Record<string, unknown> = { message }
  if (o.title !== undefined) args.title = o.title
  if (o.kind !== undefined) args.kind = o.kind
  if (o.okLabel !== undefined) args.ok_label = o.okLabel
  if (o.cancelLabel !== undefined) args.cancel_label = o.cancelLabel
  return args
}

function fileArgs(options: OpenDialogOptions | SaveDialogOptions): Record<string, unknown> {
  const args: Record<string, unknown> = {}
  if (options.title !== undefined) args.title = options.title
  if (options.defaultPath !== undefined) args.default_path = options.defaultPath
  if (options.filters !== undefined) args.filters = options.filters
  if ('multiple' in options && options.multiple !== undefined) args.multiple = options.multiple
  if ('directory' in options && options.directory !== undefined) args.directory = options.directory
  return args
}

// Yes / No: true for Yes.
export function ask(message: string, options?: string | MessageDialogOptions): Promise<boolean> {
  return invoke<boolean>('plugin:dialog|ask', messageArgs(message, options))
}

// OK / Cancel: true for OK.
export function confirm(message: string, options?: string | MessageDialogOptions): Promise<boolean> {
  return invoke<boolean>('plugin:dialog|confirm', messageArgs(message, options))
}

export function message(text: string, options?: string | MessageDialogOptions): Promise<void> {
  return invoke<void>('plugin:dialog|message', messageArgs(text, options))
}

// The chosen path (a list with `multiple`), or null when the user cancelled.
export function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>
export function open(options?: OpenDialogOptions): Promise<string | null>
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>('plugin:dialog|open', fileArgs(options))
}

// The chosen path, or null when the user cancelled. A name typed without an
// extension gets the chosen filter's first one.
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('plugin:dialog|save', fileArgs(options))
}
