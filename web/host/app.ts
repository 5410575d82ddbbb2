// The program's version from its built-in configuration.
import { invoke } from './core'

export const getVersion = () => invoke<string>('plugin:app|version')

// The values of the user's settings file that the host accepted; they
// replace the built-in settings of the same names.
export const getUserSettings = () => invoke<Record<string, string>>('plugin:app|settings')
