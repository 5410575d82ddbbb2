import { describe, expect, it, vi } from 'vitest'
import { ok, refuse } from './fakeHost.testkit'
import { POLL_INTERVAL_MS, useChatWindowStore } from './chatWindow'
import { changed, CLOSED_TEXT, docked, host, loggedTexts, setUpChatWindowTests, W1, W2 } from './chatWindow.testkit'
import { useDeliveryStore } from './delivery'

type DeliveryStore = ReturnType<typeof useDeliveryStore>

setUpChatWindowTests()

// Docked beside W1, then W2 comes to the front and its attachment step is
// held: answers the step's held host call.
async function frontChangeWithItsAttachHeld(): Promise<(answer: ReturnType<typeof ok>) => void> {
  await docked(host)
  let attached: (answer: ReturnType<typeof ok>) => void = () => {}
  host.commands.set('attach_to_window', () => new Promise((resolve) => (attached = resolve)))
  host.commands.set('send_text_to_window', ok())
  changed(host, { front_changed: true, front_window: W2 })
  await vi.advanceTimersByTimeAsync(10)
  return (answer) => attached(answer)
}

describe('delivery order', () => {
  it('attaches nothing while a delivery runs, and catches up after it', async () => {
    const chatWindow = await docked(host)
    let finishSend: (answer: ReturnType<typeof ok>) => void = () => {}
    host.commands.set('send_text_to_window', () => new Promise((resolve) => (finishSend = resolve)))
    const sending = useDeliveryStore().sendTextToApp('hello')
    host.commands.set('get_active_im_window', ok(W2))
    changed(host, { front_changed: true })
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS)
    expect(host.sent().filter((n) => n === 'get_active_im_window' || n === 'attach_to_window')).toEqual([])
    finishSend(ok())
    await sending
    await vi.advanceTimersByTimeAsync(10)
    expect(chatWindow.attachedApp).toEqual(W2)
    expect(host.sent()).toContain('attach_to_window')
  })

  it('holds a delivery asked for while the front window change is still being looked at, and sends it to the new window', async () => {
    const attached = await frontChangeWithItsAttachHeld()
    const sending = useDeliveryStore().sendTextToApp('hello')
    await vi.advanceTimersByTimeAsync(10)
    expect(host.sent()).not.toContain('send_text_to_window')
    attached(ok())
    await sending
    expect(host.ipc.requests.find((r) => r.name === 'send_text_to_window')?.args).toEqual({ hwnd: 202, text: 'hello' })
  })

  it('fails a delivery whose window closed while it waited for the attachment step, and sends nothing', async () => {
    const attached = await frontChangeWithItsAttachHeld()
    const sending = useDeliveryStore().sendTextToApp('hello')
    const outcome = expect(sending).rejects.toMatchObject({ code: 'window_gone' })
    changed(host, { gone: [W2.hwnd] })
    await vi.advanceTimersByTimeAsync(10)
    attached(ok())
    await outcome
    expect(host.sent()).not.toContain('send_text_to_window')
  })

  it.each([
    ['sendTextToApp', 'send_text_to_window', (s: DeliveryStore) => s.sendTextToApp('hi')],
    ['pasteTextToApp', 'paste_text_to_window', (s: DeliveryStore) => s.pasteTextToApp('hi')],
    [
      'deliverFileToApp',
      'send_file_to_window',
      (s: DeliveryStore) => s.deliverFileToApp({ path: '/a.pdf', isImage: false }, 'send'),
    ],
  ] as const)('%s into a closed window drops the attachment at once', async (_name, command, deliver) => {
    const chatWindow = await docked(host)
    const delivery = useDeliveryStore()
    host.commands.set(command, refuse(CLOSED_TEXT, 'window_gone'))
    await deliver(delivery).catch(() => {})
    expect(chatWindow.attachedApp).toBeNull()
    expect(chatWindow.attachedWindowClosed).toBe(true)
    // any other refusal keeps it, the same words under another code too: the code decides
    for (const other of [refuse('Failed to set foreground window'), refuse(CLOSED_TEXT, 'failed')]) {
      chatWindow.attachedApp = W1
      host.commands.set(command, other)
      await deliver(delivery).catch(() => {})
      expect(chatWindow.attachedApp).toEqual(W1)
    }
  })
})

describe('sending, pasting and copying', () => {
  it.each([
    ['sendTextToApp', 'send_text_to_window', true, 'Failed to send text:'],
    ['pasteTextToApp', 'paste_text_to_window', true, 'Failed to paste text:'],
  ] as const)('%s goes to the attached window only, and a refusal %s', async (action, command, passesOn, logText) => {
    const delivery = useDeliveryStore()
    await expect(delivery[action]('hello')).rejects.toThrow('No chat window attached')
    expect(host.sent()).toEqual([])

    useChatWindowStore().attachedApp = W1
    host.commands.set(command, ok())
    await delivery[action]('hello')
    expect(host.ipc.requests.at(-1)).toEqual({ name: command, args: { hwnd: 101, text: 'hello' } })

    host.commands.set(command, refuse('Window not found'))
    const outcome = delivery[action]('hello')
    if (passesOn) await expect(outcome).rejects.toThrow('Window not found')
    else await expect(outcome).resolves.toBeUndefined()
    expect(loggedTexts()).toEqual([logText, logText])
  })

  it('copies without a window and passes a refusal on', async () => {
    const delivery = useDeliveryStore()
    host.commands.set('copy_to_clipboard', ok())
    await delivery.copyToClipboard('text')
    expect(host.ipc.requests.at(-1)).toEqual({ name: 'copy_to_clipboard', args: { text: 'text' } })
    host.commands.set('copy_to_clipboard', refuse('Clipboard busy'))
    await expect(delivery.copyToClipboard('text')).rejects.toThrow('Clipboard busy')
    expect(loggedTexts()).toEqual(['Failed to copy to clipboard:'])
  })
})

describe('file delivery', () => {
  it.each([
    ['paste', true, 'paste_image_to_window', { hwnd: 101, file_path: '/pics/cat.png', base64_image: null }],
    ['send', true, 'send_image_to_window', { hwnd: 101, file_path: '/pics/cat.png', base64_image: null }],
    ['paste', false, 'paste_file_to_window', { hwnd: 101, file_path: '/pics/cat.png' }],
    ['send', false, 'send_file_to_window', { hwnd: 101, file_path: '/pics/cat.png' }],
  ] as const)('%s of an image (%s) goes as %s', async (mode, isImage, command, args) => {
    const delivery = useDeliveryStore()
    await expect(delivery.deliverFileToApp({ path: '/pics/cat.png', isImage }, mode)).rejects.toThrow(
      'No chat window attached',
    )
    expect(host.sent()).toEqual([])

    useChatWindowStore().attachedApp = W1
    host.commands.set(command, ok())
    await delivery.deliverFileToApp({ path: '/pics/cat.png', isImage }, mode)
    expect(host.ipc.requests.at(-1)).toEqual({ name: command, args })
  })

  it.each([
    ['paste', 'Failed to paste file to window:'],
    ['send', 'Failed to send file to window:'],
  ] as const)('a refused %s is logged and passed on', async (mode, logText) => {
    useChatWindowStore().attachedApp = W1
    host.commands.set(`${mode}_file_to_window`, refuse('Failed to set file to clipboard: gone'))
    await expect(useDeliveryStore().deliverFileToApp({ path: '/docs/a.pdf', isImage: false }, mode)).rejects.toThrow(
      'Failed to set file to clipboard: gone',
    )
    expect(loggedTexts()).toEqual([logText])
  })
})

describe('sending a GIF', () => {
  const gif = (title: string) => ({
    id: 'a',
    title,
    images: { original: { url: 'http://x/a.gif' }, fixed_width_small: { url: '' } },
  })

  it.each([
    ['attached window', { ...W1, title: 'Chat' }, gif('Cat'), 'Cat', 101, { kind: 'sent', appName: 'Chat' }],
    ['no window', null, gif(''), 'gif', null, { kind: 'copied' }],
    ['window without handle', { ...W1, hwnd: 0 }, gif('Ta'), 'Ta', null, { kind: 'copied' }],
  ])('%s', async (_, attached, item, title, hwnd, outcome) => {
    useChatWindowStore().attachedApp = attached
    host.commands.set('download_and_copy_gif', ok())
    expect(await useDeliveryStore().sendGif(item)).toEqual(outcome)
    expect(host.ipc.requests.at(-1)).toEqual({
      name: 'download_and_copy_gif',
      args: { gif_url: 'http://x/a.gif', gif_title: title, target_hwnd: hwnd },
    })
  })

  it('reports a failed download', async () => {
    host.commands.set('download_and_copy_gif', refuse('download failed'))
    expect(await useDeliveryStore().sendGif(gif('a'))).toEqual({ kind: 'failed' })
    expect(loggedTexts()).toEqual(['Failed to download and copy GIF:'])
  })
})
