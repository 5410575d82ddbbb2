import { beforeEach, describe, expect, it } from 'vitest'
import * as app from './app'
import * as autostart from './autostart'
import * as dialog from './dialog'
import { installFakeIpc, refusal, type FakeIpc } from './fakeIpc.testkit'
import * as fs from './fs'
import * as log from './log'
import * as opener from './opener'
import * as processApi from './process'
import * as shell from './shell'

let host: FakeIpc

beforeEach(() => {
  host = installFakeIpc()
})

// What each call sends over the bridge: the operation name and its argument object.
const payloads: [string, () => Promise<unknown>, string, Record<string, unknown>][] = [
  ['app version', () => app.getVersion(), 'plugin:app|version', {}],
  ['autostart enable', () => autostart.enable(), 'plugin:autostart|enable', {}],
  ['autostart is enabled', () => autostart.isEnabled(), 'plugin:autostart|is_enabled', {}],
  ['opener url', () => opener.openUrl('https://a.example/'), 'plugin:opener|open_url', { url: 'https://a.example/' }],
  ['opener path', () => opener.openPath('/tmp/a.xlsx'), 'plugin:opener|open_path', { path: '/tmp/a.xlsx' }],
  ['reveal', () => opener.revealItemInDir('/tmp/a'), 'plugin:opener|reveal_item_in_dir', { path: '/tmp/a' }],
  ['shell open', () => shell.open('mailto:a@b.c'), 'plugin:shell|open', { url: 'mailto:a@b.c' }],
  ['process restart', () => processApi.relaunch(), 'plugin:process|restart', {}],
  ['process exit', () => processApi.exit(3), 'plugin:process|exit', { code: 3 }],
  [
    'log error',
    () => log.error('Boom:', 'main.ts:3'),
    'plugin:log|log',
    { level: 5, message: 'Boom:', location: 'main.ts:3' },
  ],
  [
    'fs text write',
    () => fs.writeTextFile('a.json', '{}', { baseDir: 'app_data', append: true }),
    'plugin:fs|write_text_file',
    { path: 'a.json', base_dir: 'app_data', append: true, contents: '{}' },
  ],
  [
    'fs create new',
    () => fs.writeTextFile('/x/a', 't', { createNew: true, create: false }),
    'plugin:fs|write_text_file',
    { path: '/x/a', create: false, create_new: true, contents: 't' },
  ],
  ['fs remove', () => fs.remove('/x', { recursive: true }), 'plugin:fs|remove', { path: '/x', recursive: true }],
  [
    'fs mkdir',
    () => fs.mkdir('d', { baseDir: 'app_cache' }),
    'plugin:fs|mkdir',
    { path: 'd', base_dir: 'app_cache', recursive: false },
  ],
  ['dialog ask', () => dialog.ask('Sure?', 'Title'), 'plugin:dialog|ask', { message: 'Sure?', title: 'Title' }],
  [
    'dialog confirm',
    () => dialog.confirm('Go?', { kind: 'warning', okLabel: 'Go', cancelLabel: 'Stay' }),
    'plugin:dialog|confirm',
    { message: 'Go?', kind: 'warning', ok_label: 'Go', cancel_label: 'Stay' },
  ],
  [
    'dialog save',
    () =>
      dialog.save({
        defaultPath: 'Velbrook-backup_20250131_090507',
        filters: [{ name: 'JSON Files', extensions: ['json'] }],
      }),
    'plugin:dialog|save',
    { default_path: 'Velbrook-backup_20250131_090507', filters: [{ name: 'JSON Files', extensions: ['json'] }] },
  ],
  [
    'dialog open',
    () => dialog.open({ multiple: false, filters: [{ name: 'Excel Files', extensions: ['xls', 'xlsx'] }] }),
    'plugin:dialog|open',
    { multiple: false, filters: [{ name: 'Excel Files', extensions: ['xls', 'xlsx'] }] },
  ],
]

describe('bridge payloads', () => {
  it.each(payloads)('%s', async (_, call, name, args) => {
    await call()
    expect(host.requests).toEqual([{ name, args }])
  })
})

describe('answers and errors', () => {
  it('rejects with the host refusal: its code and its message as sent', async () => {
    host = installFakeIpc(() => refusal('forbidden path: /etc/passwd'))
    const forbidden = { name: 'HostRefusal', code: 'failed', message: 'forbidden path: /etc/passwd' }
    await expect(fs.readTextFile('/etc/passwd')).rejects.toMatchObject(forbidden)
    await expect(processApi.relaunch()).rejects.toMatchObject(forbidden)
    host = installFakeIpc(() => refusal('Failed to fetch https://x/: the server cannot be reached', 'no_answer'))
    await expect(fs.readTextFile('/a')).rejects.toMatchObject({ code: 'no_answer' })
  })

  it.each([
    ['a code the page does not know', { code: 'disk_on_fire', message: 'smoke' }, { code: 'failed', message: 'smoke' }],
    ['a bare text', 'forbidden path: /etc/passwd', { code: 'failed', message: 'forbidden path: /etc/passwd' }],
  ])('reads %s as a plain failure', async (_, value, read) => {
    host = installFakeIpc(() => ({ ok: false, value }))
    await expect(fs.readTextFile('/a')).rejects.toMatchObject({ name: 'HostRefusal', ...read })
  })

  it.each([
    ['some of several items went', { items_sent: 1, items: 3 }, { sent: 1, total: 3 }],
    ['no count', {}, null],
    ['nothing went', { items_sent: 0, items: 3 }, null],
    ['all went', { items_sent: 3, items: 3 }, null],
    ['counts that are no counts', { items_sent: '1', items: 2.5 }, null],
  ])('reads a refusal where %s', async (_, counts, items) => {
    const value = { code: 'window_gone', message: 'closed', ...counts }
    host = installFakeIpc(() => ({ ok: false, value }))
    await expect(fs.readTextFile('/a')).rejects.toMatchObject({ code: 'window_gone', items })
  })

  it('passes a cancelled dialog on as null', async () => {
    host = installFakeIpc(() => ({ ok: true, value: null }))
    expect(await dialog.save()).toBeNull()
  })

  it('maps file information to camelCase', async () => {
    host = installFakeIpc(() => ({ ok: true, value: { size: 21, is_file: true, is_directory: false } }))
    expect(await fs.stat('/picked/a.json')).toEqual({ size: 21, isFile: true, isDirectory: false })
    expect(host.requests).toEqual([{ name: 'plugin:fs|stat', args: { path: '/picked/a.json' } }])
  })

  it('maps folder entries to camelCase', async () => {
    host = installFakeIpc(() => ({
      ok: true,
      value: [{ name: 'a', is_directory: true, is_file: false, is_symlink: false }],
    }))
    expect(await fs.readDir('x', { baseDir: 'app_log' })).toEqual([
      { name: 'a', isDirectory: true, isFile: false, isSymlink: false },
    ])
  })
})

describe('bytes over the bridge', () => {
  it('writes bytes as Base64 and reads them back unchanged', async () => {
    // Every byte value, and more than one chunk of the encoder.
    const bytes = new Uint8Array(70_000).map((_, i) => (i * 7) % 256)
    let stored = ''
    host = installFakeIpc((name, args) => {
      if (name === 'plugin:fs|write_file') stored = args.data as string
      return { ok: true, value: name === 'plugin:fs|read_file' ? stored : null }
    })
    await fs.writeFile('/picked/book.xlsx', bytes)
    expect(host.requests[0].args).toMatchObject({ path: '/picked/book.xlsx' })
    expect(Buffer.from(stored, 'base64').equals(Buffer.from(bytes))).toBe(true)
    // Compared as one buffer: a deep equality walks 70,000 elements one by
    // one, which alone took most of the time of this file.
    const read = await fs.readFile('/picked/book.xlsx')
    expect(read).toBeInstanceOf(Uint8Array)
    expect(Buffer.from(read).equals(Buffer.from(bytes))).toBe(true)
  })
})
