// The AI button's image: two four-pointed sparkles on a blue gradient.
const svg =
  '<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">' +
  '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#1979FF"/><stop offset="1" stop-color="#4CA6FF"/></linearGradient></defs>' +
  '<path fill="url(#g)" d="M12 1l.9 2.1L15 4l-2.1.9L12 7l-.9-2.1L9 4l2.1-.9z"/>' +
  '<path fill="url(#g)" d="M6 5l1.5 3.5L11 10l-3.5 1.5L6 15l-1.5-3.5L1 10l3.5-1.5z"/>' +
  '</svg>'

export const AI_ICON = `data:image/svg+xml,${encodeURIComponent(svg)}`
