// The performance mark that the shell sets once the store's start-up is done
// and the window hooks are installed; the start-up benchmark reads it.
export const STARTUP_MARK = 'velbrook:startup-done'
