// The pages' one way to the host: the bridge call, events, the current
// window and one module per host service. The rest of the front end imports
// from here (or from the single modules beside this file), never from the
// bridge itself. The HTTP service is imported from its own module only: the
// main page reaches this file at start, and a module named here is counted
// among the start-up scripts of every page that does.
export { invoke, onHostEvent, isHostAvailable } from './core'
export type { InvokeArgs } from './core'
export { listen, once, emit, emitTo } from './event'
export type { EventCallback, HostEvent, UnlistenFn } from './event'
export { getCurrentWindow, enableDragRegions, currentWindowLabel } from './window'
export type { HostWindow, Monitor, PhysicalPosition, PhysicalSize, Theme } from './window'

export * as app from './app'
export * as autostart from './autostart'
export * as credentials from './credentials'
export * as dialog from './dialog'
export * as fs from './fs'
export * as globalShortcut from './globalShortcut'
export * as log from './log'
export * as opener from './opener'
export * as process from './process'
export * as shell from './shell'
export * as updater from './updater'
export * as window from './window'
