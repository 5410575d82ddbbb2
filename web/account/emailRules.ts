// The e-mail dialog's field rules. Each rule answers the message key of its
// failure, or null; lengths count UTF-16 code units.

// Three runs without white space or "@": a run, "@", a run, ".", a run.
export const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/

export const PASSWORD_MIN_LENGTH = 6
export const PASSWORD_MAX_LENGTH = 16
export const RESET_PASSWORD_MIN_LENGTH = 6

export function emailFormatError(email: string): string | null {
  return EMAIL_PATTERN.test(email) ? null : 'emailAuth.invalidEmailFormat'
}

// The length rule comes first, then the space rule.
export function passwordError(password: string): string | null {
  if (password.length < PASSWORD_MIN_LENGTH || password.length > PASSWORD_MAX_LENGTH)
    return 'emailAuth.passwordLengthError'
  if (password.includes(' ')) return 'emailAuth.passwordSpaceError'
  return null
}

// A new password of the reset dialog: at least six characters, spaces
// allowed, and the confirmation exactly equal.
export function newPasswordError(newPassword: string, confirmation: string): string | null {
  if (newPassword.length < RESET_PASSWORD_MIN_LENGTH) return 'emailAuth.passwordTooShort'
  if (newPassword !== confirmation) return 'emailAuth.passwordMismatch'
  return null
}
