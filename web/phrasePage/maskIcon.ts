// Icons drawn as CSS masks in currentColor: each is one element whose image
// the web engine decodes once, instead of an SVG tree per use. The phrase rows
// carry two icons each, and a search answer can add dozens of rows at once;
// their SVG trees took a large part of such a frame.
import { createApp, h, type Component, type StyleValue } from 'vue'

const styles = new Map<Component, StyleValue>()

/** The style that shows the icon through an element with the class "mask-icon". */
export function maskIconStyle(icon: Component): StyleValue {
  let style = styles.get(icon)
  if (!style) {
    const host = document.createElement('div')
    const app = createApp({ render: () => h(icon) })
    app.mount(host)
    style = { WebkitMaskImage: `url("data:image/svg+xml,${encodeURIComponent(host.innerHTML)}")` }
    app.unmount()
    styles.set(icon, style)
  }
  return style
}
