// The editor's group field: a text field with a filtered drop-down of the
// store's groups, chosen by click or keys, and checked when the field is left.
import { computed, ref, type Ref } from 'vue'
import type { Group } from '../api/types'
import { NO_ENTRY, useCombobox } from '../composables/useCombobox'

export interface GroupComboboxOptions {
  groups: () => Group[]
  label: (group: Group) => string
  notExistsMessage: () => string
  groupId: Ref<string | null>
}

const lower = (value: unknown) => String(value ?? '').toLowerCase()

export function useGroupCombobox(options: GroupComboboxOptions) {
  const text = ref('')
  const error = ref('')
  const filtered = ref<Group[]>([])
  const { open, highlight, close, onKeydown, onBlur, onFocus } = useCombobox({
    count: () => filtered.value.length,
    choose: (index) => select(filtered.value[index]),
    afterBlur: () => validate(),
  })

  const listShown = computed(() => open.value && filtered.value.length > 0)

  function applyFilter() {
    const needle = text.value.trim() === '' ? '' : lower(text.value)
    filtered.value = options.groups().filter((g) => !needle || lower(g.name).includes(needle))
    highlight.value = NO_ENTRY
  }

  function select(group: Group) {
    text.value = options.label(group)
    options.groupId.value = group.id
    error.value = ''
    close()
  }

  function onInput() {
    applyFilter()
    open.value = true
    options.groupId.value = null
    error.value = ''
  }

  /** True when the field is blank, a group is chosen, or the text names one. */
  function validate(): boolean {
    error.value = ''
    const typed = text.value.trim().toLowerCase()
    if (!typed || options.groupId.value) return true
    const match = options.groups().find((g) => lower(options.label(g)) === typed || lower(g.name) === typed)
    if (match) {
      options.groupId.value = match.id
      return true
    }
    error.value = options.notExistsMessage()
    return false
  }

  return { text, open, highlight, error, filtered, listShown, applyFilter, select, onInput, onKeydown, onBlur, validate, onFocus }
}
