// Renewal of the access token with the stored refresh token. Any failure
// removes both tokens (the stored user and the store's sign-in stay) and is
// passed on; a refresh that brings no new refresh token keeps the old one.
import { authRequest } from '../api/authRequest'
import { ErrorMessages } from '../api/errorMessages'
import { getRefreshToken, removeTokens, storeTokens, whileReplacingRefreshToken } from '../api/tokens'
import { RefreshRefused } from './refreshRefused'

export interface RefreshAnswer {
  access_token: string
  refresh_token?: string
  [field: string]: unknown
}

async function requestRefresh(): Promise<RefreshAnswer> {
  const stored = await getRefreshToken()
  if (!stored) throw new Error(ErrorMessages.authTokenInvalid())
  // The service replaces the refresh token as it answers.
  return whileReplacingRefreshToken(async () => {
    const response = await authRequest('/auth/refresh', {
      method: 'POST',
      body: JSON.stringify({ refresh_token: stored }),
    }).catch((error: unknown) => {
      // A 401 has removed the tokens and names the expired sign-in.
      if (error instanceof Error && error.message === ErrorMessages.authExpired())
        throw new RefreshRefused(error.message)
      throw error
    })
    if (!response.ok) throw new RefreshRefused(ErrorMessages.authRefreshTokenFailed())
    const body = (await response.json()) as { success?: unknown; data?: RefreshAnswer } | null
    const data = body?.data
    if (body?.success !== true) throw new RefreshRefused(ErrorMessages.authRefreshTokenFailed())
    if (!data || typeof data.access_token !== 'string') throw new Error(ErrorMessages.authRefreshTokenFailed())
    await storeTokens(data)
    return data
  })
}

export async function refreshToken(): Promise<RefreshAnswer> {
  try {
    return await requestRefresh()
  } catch (error) {
    console.error('Refresh token error:', error)
    try {
      await removeTokens()
    } catch (removal) {
      console.warn('Failed to remove stored tokens:', removal)
    }
    throw error
  }
}
