// What each row of the member dialog may offer, from the viewer's rights.
import type { Member } from '../api/types'
import { ROLES } from '../library/roles'

export interface MemberControls {
  /** Role selector and remove button shown. */
  shown: boolean
  /** Both disabled: a manager row for someone who may not set managers. */
  locked: boolean
  roles: string[]
}

export function memberControls(member: Member, canManage: boolean, canSetManager: boolean): MemberControls {
  const shown =
    canManage && member.role !== ROLES.CREATOR && typeof member.user_id === 'string' && member.user_id !== ''
  const locked = member.role === ROLES.MANAGER && !canSetManager
  const roles: string[] = [ROLES.VIEWER, ROLES.EDITOR]
  if (canSetManager || member.role === ROLES.MANAGER) roles.push(ROLES.MANAGER)
  return { shown, locked, roles }
}

export function memberName(member: Member): string | null {
  return member.user_name || member.user_email || null
}

export function avatarLetter(member: Member): string {
  return (member.user_name || 'U').charAt(0).toUpperCase()
}
