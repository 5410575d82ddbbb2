// The one place where the sign-in tokens are read and written. They are
// secrets, so they live in the host's credential store rather than in local
// storage (a plain file); the stored `user` record stays in local storage.
import { deleteSecret, getSecret, releaseSecret, reserveSecret, setSecret } from '../host/credentials'

export const ACCESS_TOKEN = 'access_token'
export const REFRESH_TOKEN = 'refresh_token'

// A stored token, or null when there is none (an empty text counts as none).
export async function getAccessToken(): Promise<string | null> {
  return (await getSecret(ACCESS_TOKEN)) || null
}

export async function getRefreshToken(): Promise<string | null> {
  return (await getSecret(REFRESH_TOKEN)) || null
}

export async function hasRefreshToken(): Promise<boolean> {
  return (await getRefreshToken()) !== null
}

export function setAccessToken(token: string): Promise<void> {
  return setSecret(ACCESS_TOKEN, token)
}

export function setRefreshToken(token: string): Promise<void> {
  return setSecret(REFRESH_TOKEN, token)
}

// Stores what a sign-in or refresh hands back; a refresh without a new
// refresh token keeps the old one. The refresh token goes first: once the
// service has replaced it, the old one is worth nothing, while a lost access
// token is only refreshed again.
export async function storeTokens(tokens: { access_token: string; refresh_token?: string | null }): Promise<void> {
  if (tokens.refresh_token) await setRefreshToken(tokens.refresh_token)
  await setAccessToken(tokens.access_token)
}

// Runs `replace`, a request whose answer replaces the stored refresh token,
// with the credential store told that a new one is coming, so that a quit
// meanwhile waits for it to be stored. A store that cannot be told only
// loses that wait.
export async function whileReplacingRefreshToken<T>(replace: () => Promise<T>): Promise<T> {
  const reserved = await reserveSecret(REFRESH_TOKEN).then(
    () => true,
    (error: unknown) => {
      console.warn('Failed to reserve the refresh token:', error)
      return false
    },
  )
  try {
    return await replace()
  } finally {
    if (reserved) await releaseSecret(REFRESH_TOKEN).catch(() => {})
  }
}

// Both tokens of a new sign-in. A write that fails leaves no token behind
// and is passed on.
export async function storeSignInTokens(tokens: { access_token: string; refresh_token: string }): Promise<void> {
  try {
    await setAccessToken(tokens.access_token)
    await setRefreshToken(tokens.refresh_token)
  } catch (error) {
    await removeTokens().catch(() => {})
    throw error
  }
}

// Removes both tokens; removing an absent one does nothing.
export async function removeTokens(): Promise<void> {
  await Promise.all([deleteSecret(ACCESS_TOKEN), deleteSecret(REFRESH_TOKEN)])
}
