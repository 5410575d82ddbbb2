// A file the user asked for that the host could not write. The host refuses
// a write that found no room with the code disk_full; its text ends in the
// system's cause ("Failed to write file <path>: Permission denied"), which
// the user is told for any other failed write.
import { t } from '../i18n'
import { isRefusal } from '../host/refusal'
import { causeText } from './errorLine'

// The system's cause after the fixed words and the path, without a final stop.
function systemReason(text: string): string {
  const reason = text.slice(text.lastIndexOf(': ') + 1).trim()
  return reason.replace(/\.+$/, '') || text
}

export class FileWriteFailure extends Error {
  readonly diskFull: boolean
  readonly reason: string

  constructor(cause: unknown) {
    const text = causeText(cause)
    super(text)
    this.name = 'FileWriteFailure'
    this.diskFull = isRefusal(cause, 'disk_full')
    this.reason = systemReason(text)
  }
}

// Runs a host write; its failure becomes a FileWriteFailure.
export async function writeOnDisk<T>(write: () => Promise<T>): Promise<T> {
  try {
    return await write()
  } catch (error) {
    throw new FileWriteFailure(error)
  }
}

// The catalog keys of one action's failure texts: a full disk, another cause
// of a failed write (with {reason}), and any other failure.
export interface FailureTextKeys {
  diskFull: string
  cannotWrite: string
  other: string
}

export function failureText(error: unknown, keys: FailureTextKeys): string {
  if (!(error instanceof FileWriteFailure)) return t(keys.other)
  return error.diskFull ? t(keys.diskFull) : t(keys.cannotWrite, { reason: error.reason })
}
