// The account client's token refresh and user request, fetched from the
// asset table when they are first called: the first screen draws without
// them, so the main page's start-up scripts leave them out.
import type { User } from '../api/types'

export const refreshAccessToken = async (): Promise<void> => {
  await (await import('./refreshToken')).refreshToken()
}

// The signed-in user as the service knows it.
export const fetchSignedInUser = async (): Promise<User> => (await import('./authApi')).AuthApi.getCurrentUser()
