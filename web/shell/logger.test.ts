import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { LogLevel } from '../host/log'
import { forwardConsole, initLogger, MAX_OBJECT_TEXT } from './logger'

let original: typeof console.error
let printed: unknown[][]

beforeEach(() => {
  original = console.error
  printed = []
  console.error = (...args: unknown[]) => void printed.push(args)
  vi.spyOn(console, 'info').mockImplementation(() => {})
})

afterEach(() => {
  console.error = original
  vi.restoreAllMocks()
})

describe('console error forwarding', () => {
  const cyclic: Record<string, unknown> = { name: 'loop' }
  cyclic.self = cyclic
  it.each([
    [
      'a log text with its error',
      ['Failed to load phrases:', new Error('disk full')],
      'Failed to load phrases: disk full',
    ],
    ['an error alone', [new Error('boom')], 'boom'],
    [
      "an error with its cause's words",
      ['Failed to load phrases:', Object.assign(new Error('No connection'), { detail: 'connection refused' })],
      'Failed to load phrases: No connection (connection refused)',
    ],
    ['a host refusal text', ['Failed to send text:', 'Window 42 is gone'], 'Failed to send text: Window 42 is gone'],
    [
      'an object as compact JSON',
      ['Sync failed:', { status: 503, body: { code: 'busy' } }],
      'Sync failed: {"status":503,"body":{"code":"busy"}}',
    ],
    ['numbers and nothing', ['count', 42, undefined, null], 'count 42 undefined null'],
    ['an object without JSON', ['Failed:', cyclic], 'Failed: [object Object]'],
    ['no arguments', [], ''],
  ])('prints every argument and sends them as one line: %s', async (_name, args, text) => {
    const sent: [LogLevel, string][] = []
    forwardConsole(LogLevel.Error, async (level, message) => void sent.push([level, message]))
    ;(console.error as (...a: unknown[]) => void)(...args)
    expect(printed).toEqual([args])
    expect(sent).toEqual([[LogLevel.Error, text]])
  })

  it('cuts a large object at 2 KiB', () => {
    const sent: string[] = []
    forwardConsole(LogLevel.Error, async (_level, message) => void sent.push(message))
    console.error('Failed:', { data: 'x'.repeat(10_000) })
    expect(sent[0].length).toBe('Failed: '.length + MAX_OBJECT_TEXT + 1)
    expect(sent[0].startsWith('Failed: {"data":"xxx')).toBe(true)
  })

  it('drops a failing log call without logging it again', async () => {
    forwardConsole(LogLevel.Error, async () => {
      throw new Error('log service gone')
    })
    console.error('Failed to send text:')
    await new Promise((r) => setTimeout(r, 0))
    expect(printed).toEqual([['Failed to send text:']])
  })

  it('names the caller outside the logger as the location', () => {
    const locations: (string | undefined)[] = []
    forwardConsole(LogLevel.Error, async (_l, _m, location) => void locations.push(location))
    console.error('x')
    expect(locations[0]).toMatch(/logger\.test\.ts/)
  })

  it('announces itself on the information output and forwards warnings too', () => {
    const originalWarn = console.warn
    const sent: [LogLevel, string][] = []
    try {
      console.warn = () => {}
      initLogger(async (level, message) => void sent.push([level, message]))
      expect(console.info).toHaveBeenCalledWith('Logger initialized successfully')
      console.warn('Cache stale:', new Error('version 3'))
      expect(sent).toEqual([[LogLevel.Warn, 'Cache stale: version 3']])
    } finally {
      console.warn = originalWarn
    }
  })
})
