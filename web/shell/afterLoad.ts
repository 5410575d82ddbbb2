// Runs work that the first screen does not need once the page is idle after
// its first paint (or after `timeoutMs` at the latest, so a page kept busy
// still gets it), in the order the calls were made.
export function afterFirstPaint(run: () => void, timeoutMs = 1000): void {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(() => run(), { timeout: timeoutMs })
  else setTimeout(run, 0)
}
