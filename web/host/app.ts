// The program's name, version and identifier from its built-in configuration.
import { invoke } from './core'

export const getName = () => invoke<string>('plugin:app|name')
export const getVersion = () => invoke<string>('plugin:app|version')
export const getIdentifier = () => invoke<string>('plugin:app|identifier')

// The values of the user's settings file that the host accepted; they
// replace the built-in settings of the same names.
export const getUserSettings = () => invoke<Record<string, string>>('plugin:app|settings')
