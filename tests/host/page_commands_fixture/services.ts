// Page services that send plug-in operations: one the host defines and one
// it does not, written whole; one computed from outside; and through a helper
// one the host defines and one it does not.
declare function invoke(name: string, args?: Record<string, unknown>): Promise<unknown>

export const ask = (message: string) => invoke('plugin:dialog|ask', { message })
export const prompt = (message: string) => invoke('plugin:dialog|prompt', { message })
export const any = (service: string) => invoke(`plugin:${service}|open`)

const call = (operation: string, args: Record<string, unknown>) => invoke(`plugin:fs|${operation}`, args)
export const readFile = (path: string) => call('read_file', { path })
export const chmod = (path: string) => call('chmod', { path })
