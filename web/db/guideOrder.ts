// Where a guest's guide groups stand in the group list. Kept apart from the
// guide's database writes so that the stores' tests, which replace those,
// still order the groups for real.
import type { Group, Phrase } from '../api/types'
import { GUIDE_FIRST_ROWS, guideLocaleOf } from './guideFirstRows'

export const GUIDE_USER_ID = 'guest-user'

// The guide groups all share sort_order 1, and two of them share a name, so
// the interface language's group is known by its first phrase. Answers the
// groups with that one moved to the front (the others keep their order), or
// the same list when it is first already or not there.
export function withGuideFirst(groups: Group[], phrases: Phrase[], locale: string): Group[] {
  const firstText = GUIDE_FIRST_ROWS[guideLocaleOf(locale)]
  const groupId = phrases.find((p) => p.user_id === GUIDE_USER_ID && p.text === firstText)?.group_id
  const index = groups.findIndex((g) => g.id === groupId && g.user_id === GUIDE_USER_ID)
  if (index <= 0) return groups
  return [groups[index], ...groups.slice(0, index), ...groups.slice(index + 1)]
}
