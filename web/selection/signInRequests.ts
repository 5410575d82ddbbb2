// The translation window cannot draw the main window's sign-in dialog: its
// Login button asks the main window, over the host's events, to come to the
// front and open it.
import { emitTo, getCurrentWindow, listen, type UnlistenFn } from '../host'

export const SIGN_IN_REQUEST_EVENT = 'main://show-sign-in'
const MAIN_WINDOW = 'main'

/** From another window: the main window opens its sign-in dialog. */
export function askMainWindowToSignIn(): Promise<void> {
  return emitTo(MAIN_WINDOW, SIGN_IN_REQUEST_EVENT)
}

// A hidden or minimised main window is brought back first, so that the
// dialog is seen; each step's failure is logged and the dialog opens anyway.
async function bringToFront(): Promise<void> {
  const main = getCurrentWindow()
  for (const [step, run] of [
    ['show', main.show],
    ['unminimize', main.unminimize],
    ['set focus', main.setFocus],
  ] as const) {
    try {
      await run()
    } catch (error) {
      console.error(`Failed to ${step} the main window for sign-in:`, error)
    }
  }
}

/** In the main window: each request brings it to the front and opens the dialog. */
export function listenForSignInRequests(openDialog: () => void): Promise<UnlistenFn> {
  return listen(SIGN_IN_REQUEST_EVENT, () => {
    openDialog()
    void bringToFront()
  })
}
