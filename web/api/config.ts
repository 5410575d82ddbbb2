// Addresses of the online service and the outside links: the built-in
// settings (config/settings.json) with the user's own settings file laid over
// them, as far as the host accepted its values.
import builtIn from '../../config/settings.json'
import { getUserSettings } from '../host/app'

// Without the host (unit tests) or with a host that cannot answer, the
// built-in settings stand.
async function userSettings(): Promise<Record<string, string>> {
  try {
    return (await getUserSettings()) ?? {}
  } catch {
    return {}
  }
}

const settings: typeof builtIn = { ...builtIn, ...(await userSettings()) }

// Scheme and host, without a trailing slash.
export const SERVICE_ORIGIN: string = settings.service_origin.replace(/\/+$/, '')

export const API_BASE_URL = `${SERVICE_ORIGIN}/api`

export const OAUTH_CALLBACKS = {
  google: `${SERVICE_ORIGIN}/auth/google/callback`,
  facebook: `${SERVICE_ORIGIN}/auth/facebook/callback`,
} as const

export const EXTERNAL_LINKS = {
  website: settings.website,
  customerService: settings.customer_service,
  feedback: settings.customer_service,
  importTemplate: `${SERVICE_ORIGIN}/api/template/download`,
} as const

// The GIF service, called from the page itself. The key is a build setting;
// the repository holds a placeholder.
export const GIF_SERVICE_URL: string = String(settings.gif_service_url)
export const GIF_API_KEY: string = String(settings.gif_api_key)
