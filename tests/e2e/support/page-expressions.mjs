// Page expressions that the end-to-end tests evaluate in the rendered page
// (host.evaluate, host.waitFor): whether an element exists, its text, and the
// selector of a phrase row.
export const exists = (selector) => `!!document.querySelector(${JSON.stringify(selector)})`
export const textOf = (selector) => `(document.querySelector(${JSON.stringify(selector)})?.textContent.trim() ?? null)`
export const rowOf = (id) => `[data-phrase-id="${id}"]`
