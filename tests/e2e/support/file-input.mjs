// Chooses files for a file input as the system's file chooser would: the
// DevTools protocol sets the input's files and the page gets its change
// event. `send(method, params)` is a page session's DevTools call.
export async function chooseFiles(send, selector, paths) {
  const { root } = await send('DOM.getDocument', { depth: 0 })
  const { nodeId } = await send('DOM.querySelector', { nodeId: root.nodeId, selector })
  if (!nodeId) throw new Error(`no file input matches ${selector}`)
  await send('DOM.setFileInputFiles', { nodeId, files: paths })
}
