// The host's own commands, one typed function each. Argument objects carry the
// host's argument names; the application handle is the host's to supply.
// Every page reaches these commands through this module only.
import { invoke } from './core'

export interface WindowInfo {
  title: string
  process_name: string
  hwnd: number
}

export interface WindowRect {
  left: number
  top: number
  right: number
  bottom: number
}

const names: string[] = []

function command<Args extends Record<string, unknown> | void, Answer = null>(name: string) {
  names.push(name)
  return (args: Args) => invoke<Answer>(name, args ?? undefined)
}

// The names of the commands declared below, in their order here.
export const hostCommandNames: readonly string[] = names

// The host's commands that no page calls: the host answers them for any
// caller of its bridge, and the pages leave them alone. Named here so that
// this module still answers for the host's whole table.
export const commandsNoPageCalls: readonly string[] = [
  'get_social_apps',
  'detach_from_window',
  'copy_image_base64_to_clipboard',
  'copy_image_file_to_clipboard',
  'copy_file_to_clipboard',
]

// Recognition of chat windows.
export const getActiveImWindow = command<void, WindowInfo | null>('get_active_im_window')
export const getWindowRect = command<{ hwnd: number }, WindowRect>('get_window_rect')
export const isWindowActive = command<{ hwnd: number }, boolean>('is_window_active')

// Docking the main window to a chat window.
export const attachToWindow = command<{ hwnd: number }>('attach_to_window')
export const setAttachToBrowser = command<{ include_browsers: boolean }>('set_attach_to_browser')
export const getAttachToBrowser = command<void, boolean>('get_attach_to_browser')
// With `hwnd`, the host docks beside that chat window's own rectangle (either side, or over it).
export const setCurrentWindowPosition = command<{
  x: number
  y: number
  width: number
  height: number
  hwnd: number | null
}>('set_current_window_position')

// Delivery into a chat window and onto the clipboard.
type TextArgs = { hwnd: number; text: string }
type ImageArgs = { hwnd: number; file_path: string | null; base64_image: string | null }
type FileArgs = { hwnd: number; file_path: string }
export const sendTextToWindow = command<TextArgs>('send_text_to_window')
export const pasteTextToWindow = command<TextArgs>('paste_text_to_window')
export const sendImageToWindow = command<ImageArgs>('send_image_to_window')
export const pasteImageToWindow = command<ImageArgs>('paste_image_to_window')
export const sendFileToWindow = command<FileArgs>('send_file_to_window')
export const pasteFileToWindow = command<FileArgs>('paste_file_to_window')
export const copyToClipboard = command<{ text: string }>('copy_to_clipboard')
export const downloadAndCopyGif = command<{ gif_url: string; gif_title: string; target_hwnd: number | null }>(
  'download_and_copy_gif',
)

// Files.
export const showItemInFolder = command<{ file_path: string }>('show_item_in_folder')
/** The image as a data URL. */
export const getImageBase64 = command<{ file_path: string }, string>('get_image_base64')
export const getImportTemplatePath = command<void, string>('get_import_template_path')

// The folder of the pages' storage, as its file system sees it.
export interface StorageFolderState {
  free_bytes: number
  writable: boolean
}
export const getStorageFolderState = command<void, StorageFolderState>('get_storage_folder_state')

// The selection toolbar and the translation window.
export const createToolbarWindow = command<{ x: number; y: number; text: string }, string>('create_toolbar_window')
export const createTranslationWindow = command<{ x: number; y: number; text: string; mode: string }, string>(
  'create_translation_window',
)

// The switch of the text-selection producer, which this host does not build:
// it has no commands of these names, so calling one fails with the host's
// refusal. The check of this file against the host's command table requires
// that the host has none of them.
function producerCommand(name: string) {
  return () => invoke<null>(name)
}
export const selectionStart = producerCommand('selection_start')
export const selectionStop = producerCommand('selection_stop')
