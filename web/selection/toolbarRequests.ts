// The main window's side of the selection toolbar: a "selection://create-toolbar"
// event with a text opens the toolbar at the event's point while the AI-reply
// switch is on. Failures are only logged; nothing is shown to the user.
import { listen, type UnlistenFn } from '../host'
import { createToolbarWindow } from '../host/commands'

export const CREATE_TOOLBAR_EVENT = 'selection://create-toolbar'

interface CreateToolbarPayload {
  x?: unknown
  y?: unknown
  text?: unknown
}

export function listenForToolbarRequests(aiReplyEnabled: () => boolean): Promise<UnlistenFn> {
  return listen<CreateToolbarPayload | null>(CREATE_TOOLBAR_EVENT, ({ payload }) => {
    console.log('Create toolbar event received:', payload)
    if (!payload || typeof payload.text !== 'string' || !payload.text || !aiReplyEnabled()) return
    // The point goes as it came: the host refuses one that is not a 32-bit
    // integer, and that is logged like any failure.
    const point = { x: (payload.x ?? 0) as number, y: (payload.y ?? 0) as number }
    createToolbarWindow({ ...point, text: payload.text }).catch((error: unknown) =>
      console.error('Failed to create toolbar window:', error),
    )
  })
}
