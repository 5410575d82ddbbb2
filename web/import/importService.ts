// What an import asks the service itself: its lists before anything is
// created (so a second run of the same file finds what the first made), and,
// after a creation that got no answer, whether the record is there.
import { isOutcomeUnknown } from '../api/serviceFailure'
import { logError } from '../settings/errorLine'
import type { LibraryTarget } from './importTarget'

// A category or group may or may not have been created, and the service
// cannot tell now: the import stops before anything is filed under it.
export class ConnectionDropped extends Error {
  constructor() {
    super('The connection dropped while the import created a category or group')
    this.name = 'ConnectionDropped'
  }
}

export async function readService(library: LibraryTarget): Promise<void> {
  await library.readLibraryFromService?.()
}

// Looks on the service for a record whose creation got no answer; when it
// is not there (or the service cannot be read) the import stops.
export async function findAfterNoAnswer<T>(library: LibraryTarget, find: () => T | undefined): Promise<T> {
  try {
    await readService(library)
  } catch (error) {
    logError('Failed to read the library from the service:', error)
    throw new ConnectionDropped()
  }
  const found = find()
  if (found === undefined) throw new ConnectionDropped()
  return found
}

// Creates a record (and reloads its list) and answers it as `find` sees it
// then (`notFoundLine` is logged when it sees none). A refusal is logged and
// answers undefined; a creation without an answer is looked for on the
// service.
export async function createOrFind<T>(
  library: LibraryTarget,
  create: () => Promise<unknown>,
  find: () => T | undefined,
  failureLine: string,
  notFoundLine?: string,
): Promise<T | undefined> {
  try {
    await create()
    const found = find()
    if (found === undefined && notFoundLine) logError(notFoundLine)
    return found
  } catch (error) {
    logError(failureLine, error)
    if (!isOutcomeUnknown(error)) return undefined
  }
  return findAfterNoAnswer(library, find)
}
