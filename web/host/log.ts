// Records for the host's log service (standard output, the log file and the
// pages' log events), and the log events themselves.
import { invoke, onHostEvent } from './core'

export enum LogLevel {
  Trace = 1,
  Debug = 2,
  Info = 3,
  Warn = 4,
  Error = 5,
}

export interface LogRecord {
  level: LogLevel
  message: string
}

// Sends one record; `location` names where it came from (file:line).
export function log(level: LogLevel, message: string, location?: string): Promise<void> {
  const args: Record<string, unknown> = { level, message }
  if (location !== undefined) args.location = location
  return invoke<void>('plugin:log|log', args)
}

export const trace = (message: string, location?: string) => log(LogLevel.Trace, message, location)
export const debug = (message: string, location?: string) => log(LogLevel.Debug, message, location)
export const info = (message: string, location?: string) => log(LogLevel.Info, message, location)
export const warn = (message: string, location?: string) => log(LogLevel.Warn, message, location)
export const error = (message: string, location?: string) => log(LogLevel.Error, message, location)

// Runs an action; its failure is logged once, as the action's text and the
// cause, and passed on. The page logs through console.error, which the shell
// forwards to this service with every argument.
export async function logged<T>(logText: string, action: () => Promise<T>): Promise<T> {
  try {
    return await action()
  } catch (failure) {
    console.error(logText, failure)
    throw failure
  }
}

// Every record that the host's log service writes, as the line it wrote.
export function onLogRecord(listener: (record: LogRecord) => void): () => void {
  return onHostEvent('log://log', (payload) => listener(payload as LogRecord))
}
