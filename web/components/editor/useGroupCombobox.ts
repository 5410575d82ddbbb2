// The editor's group field: a text field with a filtered drop-down of the
// store's groups, chosen by click or keys, and checked when the field is left.
import { computed, onBeforeUnmount, ref, type Ref } from 'vue'
import type { Group } from '../../api/types'

export const GROUP_BLUR_DELAY_MS = 150

export interface GroupComboboxOptions {
  groups: () => Group[]
  label: (group: Group) => string
  notExistsMessage: () => string
  groupId: Ref<string | null>
}

const lower = (value: unknown) => String(value ?? '').toLowerCase()

export function useGroupCombobox(options: GroupComboboxOptions) {
  const text = ref('')
  const open = ref(false)
  const highlight = ref(-1)
  const error = ref('')
  const filtered = ref<Group[]>([])
  let blurTimer: ReturnType<typeof setTimeout> | null = null

  const listShown = computed(() => open.value && filtered.value.length > 0)

  function applyFilter() {
    const needle = text.value.trim() === '' ? '' : lower(text.value)
    filtered.value = options.groups().filter((g) => !needle || lower(g.name).includes(needle))
    highlight.value = -1
  }

  function close() {
    open.value = false
    highlight.value = -1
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

  function onKeydown(event: KeyboardEvent) {
    if (!listShown.value) return
    const last = filtered.value.length - 1
    if (event.key === 'ArrowDown') highlight.value = Math.min(highlight.value + 1, last)
    else if (event.key === 'ArrowUp') highlight.value = Math.max(highlight.value - 1, -1)
    else if (event.key === 'Enter') {
      if (highlight.value >= 0) select(filtered.value[highlight.value])
    } else if (event.key === 'Escape') close()
    else return
    event.preventDefault()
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

  function onBlur() {
    if (blurTimer) clearTimeout(blurTimer)
    blurTimer = setTimeout(() => {
      blurTimer = null
      open.value = false
      validate()
    }, GROUP_BLUR_DELAY_MS)
  }

  onBeforeUnmount(() => {
    if (blurTimer) clearTimeout(blurTimer)
  })

  return { text, open, highlight, error, filtered, listShown, applyFilter, select, onInput, onKeydown, onBlur, validate, onFocus: () => (open.value = true) }
}
