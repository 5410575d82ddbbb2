// The editor's group field: a text field with a filtered drop-down of the
// groups the user may write to, chosen by click or keys, and checked when the
// field is left. A signed-in user may type a new group's name: the list then
// offers to create it, and the name is kept for the save to create.
import { computed, ref, type Ref } from 'vue'
import type { Group } from '../api/types'
import { NO_ENTRY, useCombobox } from '../composables/useCombobox'
import { nameKey, sameName } from '../library/recordNames'

export interface GroupComboboxOptions {
  groups: () => Group[]
  label: (group: Group) => string
  notExistsMessage: () => string
  requiredMessage: () => string
  /** Whether a typed name that matches no group may become a new group. */
  canCreate: () => boolean
  /** What the field says of a typed name that only a view-only group has; null when none has it. */
  viewOnlyMessage: (typed: string) => string | null
  /** The category a new group goes into; a typed name prefers its groups. */
  categoryId: () => string | null
  groupId: Ref<string | null>
}

const lower = (value: unknown) => String(value ?? '').toLowerCase()

export function useGroupCombobox(options: GroupComboboxOptions) {
  const text = ref('')
  const error = ref('')
  const filtered = ref<Group[]>([])
  // The trimmed name of the group that the save creates; empty for none.
  const newGroupName = ref('')

  // The group a typed text names: by label or by name, trimmed and in any
  // case, one of the new group's category first.
  function named(typed: string): Group | undefined {
    if (!nameKey(typed)) return undefined
    const matches = options.groups().filter((g) => sameName(options.label(g), typed) || sameName(g.name, typed))
    return matches.find((g) => (g.category_id ?? null) === options.categoryId()) ?? matches[0]
  }

  const unmatched = computed(() => {
    const typed = text.value.trim()
    return typed && !options.groupId.value && !named(typed) ? typed : ''
  })
  // A typed name of a view-only group is told so, never offered for creation.
  const viewOnlyNote = computed(() => (unmatched.value ? (options.viewOnlyMessage(unmatched.value) ?? '') : ''))
  // The name the list offers to create: the typed text when it names no group.
  const createOffer = computed(() =>
    unmatched.value && options.canCreate() && !viewOnlyNote.value ? unmatched.value : '',
  )
  const entryCount = () => filtered.value.length + (createOffer.value ? 1 : 0)

  const { open, highlight, close, onKeydown, onBlur, onFocus } = useCombobox({
    count: entryCount,
    choose: (index) => (index < filtered.value.length ? select(filtered.value[index]) : chooseNew()),
    afterBlur: () => validate(),
  })

  const listShown = computed(() => open.value && (entryCount() > 0 || viewOnlyNote.value !== ''))

  function applyFilter() {
    // Blanks before or after the typed name filter nothing away.
    const needle = nameKey(text.value)
    filtered.value = options.groups().filter((g) => !needle || lower(g.name).includes(needle))
    highlight.value = NO_ENTRY
  }

  function select(group: Group) {
    text.value = options.label(group)
    options.groupId.value = group.id
    newGroupName.value = ''
    error.value = ''
    close()
  }

  function chooseNew() {
    newGroupName.value = createOffer.value
    text.value = newGroupName.value
    error.value = ''
    close()
  }

  function onInput() {
    applyFilter()
    open.value = true
    options.groupId.value = null
    newGroupName.value = ''
    error.value = ''
  }

  /** True when a group is chosen, the text names one, or it names a group to create. */
  function validate(): boolean {
    error.value = ''
    newGroupName.value = ''
    const typed = text.value.trim()
    if (!typed) {
      error.value = options.requiredMessage()
      return false
    }
    if (options.groupId.value) return true
    const match = named(typed)
    if (match) {
      options.groupId.value = match.id
      return true
    }
    const viewOnly = options.viewOnlyMessage(typed)
    if (viewOnly) {
      error.value = viewOnly
      return false
    }
    if (options.canCreate()) {
      newGroupName.value = typed
      return true
    }
    error.value = options.notExistsMessage()
    return false
  }

  return {
    text,
    open,
    highlight,
    error,
    filtered,
    listShown,
    createOffer,
    viewOnlyNote,
    newGroupName,
    applyFilter,
    select,
    chooseNew,
    onInput,
    onKeydown,
    onBlur,
    validate,
    onFocus,
  }
}
