// Renewal of the access token with the stored refresh token. Any failure
// removes both tokens (the stored user and the store's sign-in stay) and is
// passed on; a refresh that brings no new refresh token keeps the old one.
import { authRequest } from '../api/authRequest'
import { ErrorMessages } from '../api/errorMessages'
import { getRefreshToken, removeTokens, storeTokens } from '../api/tokens'

export interface RefreshAnswer {
  access_token: string
  refresh_token?: string
  [field: string]: unknown
}

async function requestRefresh(): Promise<RefreshAnswer> {
  const stored = await getRefreshToken()
  if (!stored) throw new Error(ErrorMessages.authTokenInvalid())
  const response = await authRequest('/auth/refresh', {
    method: 'POST',
    body: JSON.stringify({ refresh_token: stored }),
  })
  if (!response.ok) throw new Error(ErrorMessages.authRefreshTokenFailed())
  const body = (await response.json()) as { success?: unknown; data?: RefreshAnswer } | null
  const data = body?.data
  if (body?.success !== true || !data || typeof data.access_token !== 'string') {
    throw new Error(ErrorMessages.authRefreshTokenFailed())
  }
  await storeTokens(data)
  return data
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
