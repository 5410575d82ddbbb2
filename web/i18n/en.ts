// English interface texts, from the first screen's part and the later part.
// This catalog defines the key set: every other catalog is typed against it,
// so a missing or extra key fails the type check. Texts are plain vue-i18n
// messages: only {name} placeholders, no other markup.
import enLater from './en-later'
import enStart from './en-start'

const en = { ...enStart, ...enLater, settings: { ...enStart.settings, ...enLater.settings } }

export type MessageSchema = typeof en

export default en
