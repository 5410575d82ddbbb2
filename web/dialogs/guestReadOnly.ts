// The one rule for the library's edit dialogs (phrase, category, group): a
// guest sees them read-only, under the line that offers the sign-in, since the
// library takes no change from a guest.
import { computed, type ComputedRef } from 'vue'
import { useSessionStore } from '../stores/session'

export function useGuestReadOnly(): ComputedRef<boolean> {
  const session = useSessionStore()
  return computed(() => !session.isLoggedIn)
}
