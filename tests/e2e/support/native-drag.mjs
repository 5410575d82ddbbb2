// A drag with the browser's own drag and drop (what SortableJS uses), driven
// through the DevTools protocol: the press and the first moves start the
// drag, the protocol intercepts it and hands back its data, and the drag
// events then carry that data to the drop point.
// `page` is a host or page session of the harness (send, on, centerOf).
const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

export async function nativeDrag(page, fromSelector, toSelector, { timeoutMs = 5000 } = {}) {
  const from = await page.centerOf(fromSelector)
  const to = await page.centerOf(toSelector)
  await page.send('Input.setInterceptDrags', { enabled: true })
  let stop
  const intercepted = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no drag started from ${fromSelector}`)), timeoutMs)
    stop = page.on('Input.dragIntercepted', ({ data }) => {
      clearTimeout(timer)
      resolve(data)
    })
  })
  const mouse = (type, point, extra = {}) =>
    page.send('Input.dispatchMouseEvent', { type, x: point.x, y: point.y, button: 'left', ...extra })
  try {
    await mouse('mouseMoved', from, { buttons: 0 })
    await mouse('mousePressed', from, { buttons: 1, clickCount: 1 })
    // Moves past the drag threshold until the drag starts.
    const moves = (async () => {
      for (let i = 1; i <= 20; i++) {
        await mouse('mouseMoved', { x: from.x, y: from.y + i * 3 }, { buttons: 1 })
        await sleep(20)
      }
    })()
    const data = await intercepted
    await moves
    await page.send('Input.dispatchDragEvent', { type: 'dragEnter', x: from.x, y: from.y, data })
    const steps = 8
    for (let i = 1; i <= steps; i++) {
      const point = { x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps }
      await page.send('Input.dispatchDragEvent', { type: 'dragOver', x: point.x, y: point.y, data })
      await sleep(30)
    }
    await page.send('Input.dispatchDragEvent', { type: 'drop', x: to.x, y: to.y, data })
    await mouse('mouseReleased', to, { buttons: 0, clickCount: 1 })
  } finally {
    stop?.()
    await page.send('Input.setInterceptDrags', { enabled: false })
  }
}
