// An import stops at the first local write that fails after the service
// took a change (the disk is full, say), in whichever step it is: what the
// service took stays there, nothing further is sent. The watch spans the
// whole import, from the first read of the service to the last phrase.
import type { LocalSaveFailure } from '../stores/storageNotice'
import type { LibraryTarget } from './importTarget'

// Thrown between the steps of an import once a local write has failed.
export class StoppedByLocalSave extends Error {
  constructor(readonly failure: LocalSaveFailure) {
    super('A local write failed: the import stopped')
    this.name = 'StoppedByLocalSave'
  }
}

export interface LocalSaveWatch {
  // The first local write that failed since the watch began.
  failure(): LocalSaveFailure | undefined
  // Throws StoppedByLocalSave once a local write has failed.
  check(): void
  // Ends the watch.
  stop(): void
}

export function watchLocalSaves(library: Pick<LibraryTarget, 'onLocalSaveFailure'>): LocalSaveWatch {
  let first: LocalSaveFailure | undefined
  const stop = library.onLocalSaveFailure?.((failure) => (first ??= failure)) ?? (() => {})
  return {
    failure: () => first,
    check() {
      if (first) throw new StoppedByLocalSave(first)
    },
    stop,
  }
}
