// The host's updater: check the release manifest, then download (with
// progress events), verify and install the update. The host only downloads
// the package named by its own last check, and never runs one whose
// signature does not verify. Failures reject with the host's refusal (a check
// without an answer from the release site is coded no_answer).
import { invoke, onHostEvent } from './core'

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' }

export type DownloadHandler = (event: DownloadEvent) => void

interface HostUpdate {
  version: string
  current_version: string
  date: string
  body: string
}

type HostDownloadEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' }

export interface Update {
  version: string
  currentVersion: string
  date: string
  body: string
  download(onEvent?: DownloadHandler): Promise<void>
  install(): Promise<void>
  downloadAndInstall(onEvent?: DownloadHandler): Promise<void>
}

let nextChannel = 1

function withProgress(operation: string, onEvent?: DownloadHandler): Promise<void> {
  if (!onEvent) return invoke<null>(operation, {}).then(() => undefined)
  const channel = `updater://download/${Date.now()}-${nextChannel++}`
  const stop = onHostEvent(channel, (payload) => {
    const e = payload as HostDownloadEvent
    if (e.event === 'Started') onEvent({ event: 'Started', data: { contentLength: e.data.contentLength ?? undefined } })
    else onEvent(e)
  })
  return invoke<null>(operation, { on_event: channel })
    .then(
      () => stop(),
      (error) => {
        stop()
        throw error
      },
    )
    .then(() => undefined)
}

export function download(onEvent?: DownloadHandler): Promise<void> {
  return withProgress('plugin:updater|download', onEvent)
}

export function install(): Promise<void> {
  return invoke<null>('plugin:updater|install', {}).then(() => undefined)
}

export function downloadAndInstall(onEvent?: DownloadHandler): Promise<void> {
  return withProgress('plugin:updater|download_and_install', onEvent)
}

// The newer release on offer, or null when the program is up to date.
export async function check(): Promise<Update | null> {
  const found = await invoke<HostUpdate | null>('plugin:updater|check', {})
  if (!found) return null
  return {
    version: found.version,
    currentVersion: found.current_version,
    date: found.date,
    body: found.body,
    download,
    install,
    downloadAndInstall,
  }
}
