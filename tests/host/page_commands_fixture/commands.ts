// A page side that differs from host-commands.json beside it: one command
// renamed on the host's side only, one argument of the wrong type, and a
// command the pages do not call that the host does not have.
function command<Args extends Record<string, unknown> | void, Answer = null>(name: string) {
  return (args: Args) => Promise.resolve({ name, args } as unknown as Answer)
}
function producerCommand(name: string) {
  return () => Promise.resolve(name)
}

export const getWindowRect = command<{ hwnd: number }>('get_window_rect')
export const copyToClipboard = command<{ text: string }>('copy_to_clipboard')
export const sendImage = command<{ hwnd: number; file_path: string }>('send_image')
export const selectionStart = producerCommand('selection_start')

export const commandsNoPageCalls: readonly string[] = ['paste_gif', 'copy_to_clipboard_raw']
