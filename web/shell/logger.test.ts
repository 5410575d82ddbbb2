import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { LogLevel } from '../host/log'
import { forwardConsole, initLogger } from './logger'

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
  it.each([
    ['a log text with its error object', ['Failed to load phrases:', new Error('disk full')], 'Failed to load phrases:'],
    ['an error object alone', [new Error('boom')], 'Error: boom'],
    ['a number', [42], '42'],
    ['nothing', [], 'undefined'],
  ])('prints and sends only the first argument: %s', async (_name, args, text) => {
    const sent: [LogLevel, string][] = []
    forwardConsole(LogLevel.Error, async (level, message) => void sent.push([level, message]))
    ;(console.error as (...a: unknown[]) => void)(...args)
    expect(printed).toEqual([[args[0]]])
    expect(sent).toEqual([[LogLevel.Error, text]])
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

  it('announces itself on the information output', () => {
    initLogger(async () => {})
    expect(console.info).toHaveBeenCalledWith('Logger initialized successfully')
  })
})
