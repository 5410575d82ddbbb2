// Runs work that the first screen does not need in a task of its own right
// after the page's load event (at once, in a task, when it has passed), so
// that it neither holds the load event back nor waits for an idle moment a
// busy page may not have.
export function afterLoad(run: () => void): void {
  if (document.readyState === 'complete') setTimeout(run, 0)
  else window.addEventListener('load', () => setTimeout(run, 0), { once: true })
}
