// Console error lines of the settings page: the cause is written into the
// same text, after the fixed words that say what failed, so that the console
// shows the line as the host's log does.
export function causeText(error: unknown): string {
  if (error instanceof Error) return error.message
  if (typeof error === 'string') return error
  try {
    return JSON.stringify(error) ?? String(error)
  } catch {
    return String(error)
  }
}
