// The one place where the sign-in tokens are read and written. They are
// secrets, so they live in the host's credential store rather than in local
// storage (a plain file); the stored `user` record stays in local storage.
import { deleteSecret, getSecret, releaseSecret, reserveSecret, setSecret } from '../host/credentials'

export const ACCESS_TOKEN = 'access_token'
export const REFRESH_TOKEN = 'refresh_token'

// Every service request carries the access token, and each read of the
// credential store is a round trip to the platform's secret service, which
// answers one job at a time: the page keeps the token it last read or wrote
// for a short while. Another window may refresh or remove the token
// meanwhile, so the copy is read again once it is older than this, and a
// request the service refuses as unauthorized reads the store again
// (rereadAccessToken) before anything signs out.
export const ACCESS_TOKEN_KEPT_MS = 1000

let kept: { token: Promise<string | null>; until: number } | null = null

function keep(token: Promise<string | null>): Promise<string | null> {
  const entry = { token, until: Date.now() + ACCESS_TOKEN_KEPT_MS }
  kept = entry
  // A read that failed, or that found no token, is not kept: the next request
  // asks again, so that a sign-in made in another window counts at once.
  const drop = () => {
    if (kept === entry) kept = null
  }
  token.then((value) => value === null && drop(), drop)
  return token
}

// Drops the page's copy: the next request reads the store.
export function forgetAccessToken(): void {
  kept = null
}

// The stored token as read from the credential store now (and kept), or
// null when there is none (an empty text counts as none).
export function rereadAccessToken(): Promise<string | null> {
  return keep(getSecret(ACCESS_TOKEN).then((token) => token || null))
}

// The stored token, from the page's copy while it is fresh.
export function getAccessToken(): Promise<string | null> {
  return kept && Date.now() < kept.until ? kept.token : rereadAccessToken()
}

export async function getRefreshToken(): Promise<string | null> {
  return (await getSecret(REFRESH_TOKEN)) || null
}

export async function hasRefreshToken(): Promise<boolean> {
  return (await getRefreshToken()) !== null
}

// Until the store has taken the new token, requests go out with the old one.
export async function setAccessToken(token: string): Promise<void> {
  try {
    await setSecret(ACCESS_TOKEN, token)
  } catch (error) {
    forgetAccessToken()
    throw error
  }
  keep(Promise.resolve(token || null))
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

// The id of the signed-in user, beside the tokens: with it the sign-in
// survives a local storage that lost the stored user (db/keptUser).
export const SIGNED_IN_USER_ID = 'signed_in_user_id'

export async function getSignedInUserId(): Promise<string | null> {
  return (await getSecret(SIGNED_IN_USER_ID)) || null
}

export function setSignedInUserId(id: string): Promise<void> {
  return setSecret(SIGNED_IN_USER_ID, id)
}

// Removes both tokens and the signed-in user's id; removing an absent one
// does nothing.
export async function removeTokens(): Promise<void> {
  forgetAccessToken()
  await Promise.all([deleteSecret(ACCESS_TOKEN), deleteSecret(REFRESH_TOKEN), deleteSecret(SIGNED_IN_USER_ID)])
}
