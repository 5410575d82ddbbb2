// The end of every successful sign-in in the dialogs: tell the opener (unless
// the dialog is gone already) and sign the user in across the stores without
// waiting for the sign-in. A dialog closed meanwhile still signs the user in.
import { onBeforeUnmount } from 'vue'
import type { User } from '../api/types'
import { useSignInStore } from '../stores/signIn'

export function useSignInHandOff(tellOpener: (user: User) => void): (user: User) => void {
  const signIn = useSignInStore()
  let removed = false
  onBeforeUnmount(() => {
    removed = true
  })
  return (user) => {
    if (!removed) tellOpener(user)
    signIn.signIn(user).catch((error: unknown) => console.error('Failed to set user in store:', error))
  }
}
