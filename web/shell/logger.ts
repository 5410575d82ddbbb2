// Console error forwarding of the main window: every console.error prints its
// first argument and sends that argument's text to the host's log at level
// Error. Further arguments (the error object after a log text) reach neither
// the console nor the log. A failing log call is dropped, never re-logged.
import { log as hostLog } from '../host'
import { LogLevel } from '../host/log'

type ConsoleMethod = 'error' | 'warn' | 'info' | 'log' | 'debug' | 'trace'
export type HostLogger = (level: LogLevel, message: string, location?: string) => Promise<void>

const METHOD_OF_LEVEL: Record<LogLevel, ConsoleMethod> = {
  [LogLevel.Trace]: 'trace',
  [LogLevel.Debug]: 'debug',
  [LogLevel.Info]: 'info',
  [LogLevel.Warn]: 'warn',
  [LogLevel.Error]: 'error',
}

// The frame that called console.error: after this function's and the
// wrapper's own frames.
function callerLocation(): string | undefined {
  const frame = new Error().stack?.split('\n')[3]
  return frame?.trim().replace(/^at\s+/, '')
}

function textOf(value: unknown): string {
  if (typeof value === 'string') return value
  try {
    return String(value)
  } catch {
    return '[unprintable value]'
  }
}

// Replaces the console method of `level` with a one-argument function that
// prints through the previous one and then sends the text to `logger`.
export function forwardConsole(level: LogLevel, logger: HostLogger): void {
  const method = METHOD_OF_LEVEL[level]
  const previous = console[method].bind(console)
  console[method] = (message?: unknown) => {
    previous(message)
    try {
      void logger(level, textOf(message), callerLocation()).catch(() => {})
    } catch {
      // The log service is out of reach: the console line is all there is.
    }
  }
}

export function initLogger(logger: HostLogger = hostLog.log): void {
  try {
    forwardConsole(LogLevel.Error, logger)
    console.info('Logger initialized successfully')
  } catch (error) {
    console.error('Failed to initialize logger:', error)
  }
}
