// Facts about the operating system the host runs on.
import { invoke } from './core'

const call = <T>(operation: string) => invoke<T>(`plugin:os|${operation}`)

// "x86_64", "aarch64", ...
export const arch = () => call<string>('arch')
// "" here, "exe" on Windows.
export const exeExtension = () => call<string>('exe_extension')
// "unix" or "windows".
export const family = () => call<string>('family')
// A BCP 47 tag such as "en-US", or null.
export const locale = () => call<string | null>('locale')
// "linux", "windows", "macos", ...
export const type = () => call<string>('os_type')
export const platform = () => call<string>('platform')
export const version = () => call<string>('version')
