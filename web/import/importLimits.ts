// What one import may bring: a larger file is refused before it is read, and
// a file with more phrases before anything is created, so that an import can
// neither hold the page for long nor send an unbounded series of requests.
import { formatCount, t } from '../i18n'

export const MAX_IMPORT_BYTES = 20 * 1024 * 1024
export const MAX_IMPORT_PHRASES = 10_000

// An import refused by a limit; its message is what the user is told.
export class ImportRefusal extends Error {}

export function fileTooLarge(): ImportRefusal {
  return new ImportRefusal(t('toast.importFileTooLarge', { limit: MAX_IMPORT_BYTES / (1024 * 1024) }))
}

export function tooManyPhrases(count: number): ImportRefusal {
  return new ImportRefusal(
    t('toast.importTooManyPhrases', { count: formatCount(count), limit: formatCount(MAX_IMPORT_PHRASES) }),
  )
}
