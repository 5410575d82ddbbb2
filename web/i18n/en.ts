// English interface texts, from the first screen's part and the later part.
// This catalog defines the key set: every other catalog is typed against it,
// so a missing or extra key fails the type check. Texts are plain vue-i18n
// messages: only {name} placeholders, no other markup.
import enLater from './en-later'
import enStart from './en-start'

// The sections that both halves hold texts of are merged one by one.
const en = {
  ...enStart,
  ...enLater,
  login: { ...enStart.login, ...enLater.login },
  phrases: { ...enStart.phrases, ...enLater.phrases },
  groups: { ...enStart.groups, ...enLater.groups },
  settings: { ...enStart.settings, ...enLater.settings },
  giphy: { ...enStart.giphy, ...enLater.giphy },
  common: { ...enStart.common, ...enLater.common },
  categories: { ...enStart.categories, ...enLater.categories },
  teamSharing: { ...enStart.teamSharing, ...enLater.teamSharing },
}

export type MessageSchema = typeof en

export default en
