// Records of the library and the account as they travel between the service
// and the front end. The local database stores them unchanged; fields that the
// front end does not read are kept and passed on as they come.

export interface Permissions {
  canView: boolean
  canEdit: boolean
  canDelete: boolean
}

export type CategorySource = 'owned' | 'shared'
export type MemberRole = 'creator' | 'manager' | 'editor' | 'viewer'

export interface Category {
  id: string
  user_id?: string
  name: string
  color: string
  sort_order: number
  source?: CategorySource
  role?: MemberRole | string
  member_count?: number
  created_at?: string
  updated_at?: string
  [field: string]: unknown
}

export interface Group {
  id: string
  user_id?: string
  name: string
  color: string
  category_id: string | null
  sort_order: number
  permissions?: Permissions
  created_at?: string
  updated_at?: string
  [field: string]: unknown
}

export interface Phrase {
  id: string
  user_id?: string
  text: string
  title: string | null
  title_color: string | null
  group_id: string | null
  hotkey: string | null
  sort_order: number
  permissions?: Permissions
  created_at?: string
  updated_at?: string
  [field: string]: unknown
}

export interface Member {
  user_id: string
  user_name: string
  user_email: string
  user_avatar: string
  role: MemberRole | string
}

export interface ShareCode {
  code: string
  expire_at: string
}

export interface ShareCodeInfo {
  category_name: string
  [field: string]: unknown
}

export interface User {
  id: string
  email?: string
  display_name?: string
  avatar_url?: string
  [field: string]: unknown
}

export interface ApiEnvelope<T = unknown> {
  success: boolean
  message?: string
  data?: T
}

// One entry of a reorder list: the record and its new position.
export interface ReorderPair {
  id: string
  sort_order: number
}

export interface CategoryInput {
  name: string
  color?: string | null
}

export interface GroupInput {
  name: string
  color?: string | null
  category_id?: string | null
}

export interface PhraseInput {
  text: string
  title?: string | null
  title_color?: string | null
  group_id: string | null
  hotkey?: string | null
}
