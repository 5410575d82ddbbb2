// The browser sign-in providers. Google is the only one: its client id and
// authorisation endpoint are built-in settings (config/settings.json), its
// redirect address is the service's Google callback.
import settings from '../../config/settings.json'
import { OAUTH_CALLBACKS } from '../api/config'

export interface OAuthProvider {
  authorizationEndpoint: string
  clientId: string
  redirectUri: string
  scope: string
}

export const OAUTH_PROVIDERS: { google: OAuthProvider } = {
  google: {
    authorizationEndpoint: settings.google_auth_endpoint,
    clientId: settings.google_client_id,
    redirectUri: OAUTH_CALLBACKS.google,
    scope: 'openid profile email',
  },
}
