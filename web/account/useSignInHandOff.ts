// The end of every successful sign-in in the dialogs: tell the opener (unless
// the dialog is gone already) and hand the user to the session store without
// waiting for it. A dialog closed meanwhile still signs the user in.
import { onBeforeUnmount } from 'vue'
import type { User } from '../api/types'
import { useSessionStore } from '../stores/session'

export function useSignInHandOff(tellOpener: (user: User) => void): (user: User) => void {
  const session = useSessionStore()
  let removed = false
  onBeforeUnmount(() => {
    removed = true
  })
  return (user) => {
    if (!removed) tellOpener(user)
    session.setUser(user).catch((error: unknown) => console.error('Failed to set user in store:', error))
  }
}
