// The remembered e-mail sign-in: the address in local storage, the password
// in the credential store under one entry. A store that is missing or fails
// counts as nothing remembered when read, and is only logged when written.
import { deleteSecret, getSecret, setSecret } from '../host/credentials'
import { readLocal, removeLocal, writeLocal } from '../host/localStorageWrites'

export const REMEMBER_EMAIL_KEY = 'velbrook_remember_email'
export const REMEMBER_PASSWORD_ENTRY = 'velbrook_remember_password'

export interface RememberedSignIn {
  email: string
  password: string
}

// Both parts, or null when either is missing.
export async function loadRememberedSignIn(): Promise<RememberedSignIn | null> {
  let email: string | null
  let password: string | null
  try {
    email = readLocal(REMEMBER_EMAIL_KEY)
    password = await getSecret(REMEMBER_PASSWORD_ENTRY)
  } catch (error) {
    console.warn('Failed to read the remembered sign-in:', error)
    return null
  }
  return email && password ? { email, password } : null
}

export async function saveRememberedSignIn(signIn: RememberedSignIn): Promise<void> {
  try {
    writeLocal(REMEMBER_EMAIL_KEY, signIn.email)
    await setSecret(REMEMBER_PASSWORD_ENTRY, signIn.password)
  } catch (error) {
    console.error('Failed to save the remembered sign-in:', error)
  }
}

export async function forgetRememberedSignIn(): Promise<void> {
  try {
    removeLocal(REMEMBER_EMAIL_KEY)
    await deleteSecret(REMEMBER_PASSWORD_ENTRY)
  } catch (error) {
    console.error('Failed to delete the remembered sign-in:', error)
  }
}
