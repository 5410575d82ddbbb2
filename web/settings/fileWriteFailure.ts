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

// The system's causes a user meets, in the interface language; any other
// cause is shown in the system's own words.
const CAUSE_KEYS: Readonly<Record<string, string>> = {
  'Not a directory': 'settings.writeCause.notADirectory',
  'Permission denied': 'settings.writeCause.permissionDenied',
  'Read-only file system': 'settings.writeCause.readOnly',
  'Is a directory': 'settings.writeCause.isADirectory',
  'No such file or directory': 'settings.writeCause.noFolder',
  'File name too long': 'settings.writeCause.nameTooLong',
}

function reasonText(reason: string): string {
  const key = CAUSE_KEYS[reason]
  return key ? t(key) : reason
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
  return error.diskFull ? t(keys.diskFull) : t(keys.cannotWrite, { reason: reasonText(error.reason) })
}
