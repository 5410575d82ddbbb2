// The client of the service's account endpoints: e-mail check, verification
// codes, registration, login, the signed-in user, token refresh and password
// reset. It keeps no state: the tokens live in the credential store (through
// web/api/tokens.ts only), the `user` record is the session store's.
//
// Every operation logs its failure under its own label and rethrows it
// unchanged; request bodies, passwords, codes and tokens never reach a
// console line.
import { authRequest } from '../api/authRequest'
import { ErrorMessages } from '../api/errorMessages'
import type { ServiceResponse } from '../api/request'
import { getAccessToken, removeTokens, storeSignInTokens } from '../api/tokens'
import type { ApiEnvelope, User } from '../api/types'
import { logged } from '../host/log'
import { refreshToken } from './refreshToken'

export interface AuthResult {
  access_token: string
  refresh_token: string
  user: User
}

export type CheckEmailAnswer = ApiEnvelope & { exists?: boolean; [field: string]: unknown }

export type VerificationType = 'register' | 'reset_password'

type Envelope = ApiEnvelope & Record<string, unknown>

function postJson(path: string, body: Record<string, unknown>): Promise<ServiceResponse> {
  return authRequest(path, { method: 'POST', body: JSON.stringify(body) })
}

// The envelope of a successful answer. A status outside 2xx or a `success`
// other than true fails with the operation's own text (the service's message
// is not passed on); a body that is not JSON fails with the reader's error.
async function acceptedEnvelope(response: ServiceResponse, failureText: () => string): Promise<Envelope> {
  if (!response.ok) {
    await response.text().catch(() => '')
    throw new Error(failureText())
  }
  const body = (await response.json()) as unknown
  if (typeof body !== 'object' || body === null || (body as Envelope).success !== true) {
    throw new Error(failureText())
  }
  return body as Envelope
}

async function signIn(
  label: string,
  path: string,
  body: Record<string, unknown>,
  failureText: () => string,
): Promise<AuthResult> {
  return logged(label, async () => {
    const envelope = await acceptedEnvelope(await postJson(path, body), failureText)
    const result = envelope.data as AuthResult
    await storeSignInTokens(result)
    return result
  })
}

export const AuthApi = {
  checkEmail(email: string): Promise<CheckEmailAnswer> {
    return logged('Check email error:', async () =>
      acceptedEnvelope(await postJson('/auth/check-email', { email }), ErrorMessages.authCheckEmailFailed),
    )
  },

  sendVerificationCode(email: string, type: VerificationType = 'register'): Promise<unknown> {
    return logged('Send verification code error:', async () => {
      const envelope = await acceptedEnvelope(
        await postJson('/auth/send-verification', { email, type }),
        ErrorMessages.authSendVerificationFailed,
      )
      return envelope.data
    })
  },

  register(email: string, password: string, displayName: string, verificationCode: string): Promise<AuthResult> {
    return signIn(
      'Registration error:',
      '/auth/register',
      { email, password, display_name: displayName, verification_code: verificationCode },
      ErrorMessages.authRegisterFailed,
    )
  },

  login(email: string, password: string): Promise<AuthResult> {
    return signIn('Login error:', '/auth/login', { email, password }, ErrorMessages.authLoginFailed)
  },

  getCurrentUser(): Promise<User> {
    return logged('Get current user error:', async () => {
      if (!(await getAccessToken())) throw new Error(ErrorMessages.authTokenInvalid())
      const envelope = await acceptedEnvelope(
        await authRequest('/auth/me', { method: 'GET' }),
        ErrorMessages.authGetUserInfoFailed,
      )
      return (envelope.data as { user: User }).user
    })
  },

  // Every failure also signs out: a refresh that did not succeed leaves no
  // token behind, whatever the cause.
  refreshToken,

  resetPassword(email: string, verificationCode: string, newPassword: string): Promise<Envelope> {
    return logged('Reset password error:', async () =>
      acceptedEnvelope(
        await postJson('/auth/reset-password', {
          email,
          verification_code: verificationCode,
          new_password: newPassword,
        }),
        ErrorMessages.authResetPasswordFailed,
      ),
    )
  },

  // Removes both tokens; the stored user and the session store stay as they are.
  logout(): Promise<void> {
    return removeTokens()
  },

  // True while a non-empty access token is stored. A credential store that
  // cannot be read counts as signed out.
  async isLoggedIn(): Promise<boolean> {
    try {
      return (await getAccessToken()) !== null
    } catch (error) {
      console.warn('Failed to read the stored access token:', error)
      return false
    }
  },
}
