import { describe, expect, it } from 'vitest'
import { installFakeIpc, refusal } from './fakeIpc.testkit'
import { check, type DownloadEvent } from './updater'

describe('updater', () => {
  it('answers null when the host finds no newer release', async () => {
    installFakeIpc(() => ({ ok: true, value: null }))
    expect(await check()).toBeNull()
  })

  it('hands the download progress of its own channel to the handler, then stops listening', async () => {
    let channel = ''
    const ipc = installFakeIpc((name, args) => {
      if (name === 'plugin:updater|check')
        return { ok: true, value: { version: '1.2.0', current_version: '1.0.0', date: '2025-01-31', body: 'notes' } }
      channel = args.on_event as string
      // The host reports progress before it answers the call.
      ipc.pushEvent(channel, { event: 'Started', data: { contentLength: null } })
      ipc.pushEvent('updater://download/other', { event: 'Progress', data: { chunkLength: 99 } })
      ipc.pushEvent(channel, { event: 'Progress', data: { chunkLength: 5 } })
      ipc.pushEvent(channel, { event: 'Finished' })
      return { ok: true, value: null }
    })
    const update = await check()
    expect(update).toMatchObject({ version: '1.2.0', currentVersion: '1.0.0', date: '2025-01-31', body: 'notes' })
    const events: DownloadEvent[] = []
    await update!.downloadAndInstall((e) => events.push(e))
    expect(ipc.requests.map((r) => r.name)).toEqual(['plugin:updater|check', 'plugin:updater|download_and_install'])
    expect(channel).toMatch(/^updater:\/\/download\//)
    expect(events).toEqual([
      { event: 'Started', data: { contentLength: undefined } },
      { event: 'Progress', data: { chunkLength: 5 } },
      { event: 'Finished' },
    ])
    ipc.pushEvent(channel, { event: 'Finished' })
    expect(events).toHaveLength(3)
  })

  it('rejects with the host error text, e.g. a signature that does not verify', async () => {
    const text = "The update package's signature does not match the configured public key"
    installFakeIpc((name) =>
      name === 'plugin:updater|check'
        ? { ok: true, value: { version: '2.0.0', current_version: '1.0.0', date: '', body: '' } }
        : refusal(text),
    )
    const update = await check()
    await expect(update!.downloadAndInstall(() => {})).rejects.toThrow(text)
  })
})
