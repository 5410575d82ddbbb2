// Console forwarding of the main window: every console.error and
// console.warn prints as it always did and sends one line to the host's log
// at its level, made of all its arguments, so that a "Failed to ...:" text
// ends with its cause. A failing log call is dropped, never re-logged.
import { log as hostLog } from '../host'
import { LogLevel } from '../host/log'

type ConsoleMethod = 'error' | 'warn' | 'info' | 'log' | 'debug' | 'trace'
export type HostLogger = (level: LogLevel, message: string, location?: string) => Promise<void>

// The most an object argument adds to a line.
export const MAX_OBJECT_TEXT = 2048

const METHOD_OF_LEVEL: Record<LogLevel, ConsoleMethod> = {
  [LogLevel.Trace]: 'trace',
  [LogLevel.Debug]: 'debug',
  [LogLevel.Info]: 'info',
  [LogLevel.Warn]: 'warn',
  [LogLevel.Error]: 'error',
}

// The frame that called the console method: after this function's and the
// wrapper's own frames.
function callerLocation(): string | undefined {
  const frame = new Error().stack?.split('\n')[3]
  return frame?.trim().replace(/^at\s+/, '')
}

function objectText(value: object): string {
  let text: string | undefined
  try {
    text = JSON.stringify(value)
  } catch {
    // A cycle or a throwing getter: the object's own name is all there is.
  }
  text ??= String(value)
  return text.length > MAX_OBJECT_TEXT ? `${text.slice(0, MAX_OBJECT_TEXT)}…` : text
}

// An error as its message. One whose message is the user's text and that
// keeps its cause's words apart (`detail`, an unreachable service's) adds them.
function errorText(error: Error): string {
  const text = error.message || error.name
  const detail: unknown = (error as { detail?: unknown }).detail
  return typeof detail === 'string' && detail !== '' ? `${text} (${detail})` : text
}

// One argument as it reads in the log: an error as its message, an object
// as compact JSON, anything else as its text.
export function argumentText(value: unknown): string {
  try {
    if (typeof value === 'string') return value
    if (value instanceof Error) return errorText(value)
    if (value !== null && typeof value === 'object') return objectText(value)
    return String(value)
  } catch {
    return '[unprintable value]'
  }
}

export function lineOf(args: unknown[]): string {
  return args.length === 0 ? '' : args.map(argumentText).join(' ')
}

// Replaces the console method of `level` with one that prints through the
// previous one and then sends the line to `logger`.
export function forwardConsole(level: LogLevel, logger: HostLogger): void {
  const method = METHOD_OF_LEVEL[level]
  const previous = console[method].bind(console)
  console[method] = (...args: unknown[]) => {
    previous(...args)
    try {
      void logger(level, lineOf(args), callerLocation()).catch(() => {})
    } catch {
      // The log service is out of reach: the console line is all there is.
    }
  }
}

export function initLogger(logger: HostLogger = hostLog.log): void {
  try {
    forwardConsole(LogLevel.Error, logger)
    forwardConsole(LogLevel.Warn, logger)
    console.info('Logger initialized successfully')
  } catch (error) {
    console.error('Failed to initialize logger:', error)
  }
}
