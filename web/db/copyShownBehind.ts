// A signed-in user's local copy that is shown as it is, although it missed
// changes, because the service could not be read to rebuild it. The views
// tell the user once that it may be behind and will be refreshed.
type Listener = () => void
const listeners = new Set<Listener>()

export function onCopyShownBehind(listener: Listener): () => void {
  listeners.add(listener)
  return () => listeners.delete(listener)
}

export function reportCopyShownBehind(): void {
  for (const listener of listeners) listener()
}
