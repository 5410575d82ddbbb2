// The forms that the category and group dialogs hand to their callers.

export const CATEGORY_NAME_MAX = 20
export const GROUP_NAME_MAX = 30

export interface CategoryForm {
  name: string
  color: string
}

export interface GroupForm {
  name: string
  color: string
  category_id: string | null
}

export interface MoveAnswer {
  phraseId: string
  targetGroupId: string
  targetGroupName: string
}

/** A text field of a record, or an empty text when it is missing or not text. */
export function textField(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

/** A group that the phrase editor's save creates before the phrase. */
export interface NewGroup {
  name: string
  category_id: string | null
}
