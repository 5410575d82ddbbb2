// The category field of the group dialog: a text field with a drop-down list
// whose first entry is the default category. The list offers every category
// until the user types; then those whose name contains the typed text.
import { computed, ref, type Ref } from 'vue'
import type { Category } from '../api/types'
import { NO_ENTRY, useCombobox } from '../composables/useCombobox'
import { nameKey, sameName } from '../library/recordNames'

export const DEFAULT_ENTRY = NO_ENTRY

export interface CategoryComboboxOptions {
  categories: () => Category[]
  defaultLabel: () => string
  notExistsMessage: () => string
  /** The chosen category id of the form, null for the default category. */
  categoryId: Ref<string | null>
}

export function useCategoryCombobox(options: CategoryComboboxOptions) {
  const text = ref('')
  const error = ref('')
  // What the user typed since the field was last set; empty: every category.
  const typedFilter = ref('')
  const filtered = computed<Category[]>(() => {
    const needle = typedFilter.value
    const all = options.categories()
    return needle ? all.filter((c) => nameKey(c.name).includes(needle)) : [...all]
  })
  const { open, highlight, close, onKeydown, onBlur } = useCombobox({
    count: () => filtered.value.length,
    choose: (index) => choose(index),
    defaultEntry: { opened: () => highlightChosen() },
    afterBlur: () => validate(),
  })

  // A list opened on the field's category highlights that category (the
  // default entry, -1, for none or when the filter leaves it out).
  function highlightChosen() {
    highlight.value = filtered.value.findIndex((c) => c.id === options.categoryId.value)
  }

  function openList() {
    open.value = true
    highlightChosen()
  }

  const listShown = computed(() => open.value && filtered.value.length > 0)

  function applyFilter() {
    // The default category's own name filters nothing.
    typedFilter.value = text.value === options.defaultLabel() ? '' : nameKey(text.value)
  }

  function choose(index: number) {
    const category = index === DEFAULT_ENTRY ? undefined : filtered.value[index]
    options.categoryId.value = category ? category.id : null
    text.value = category ? String(category.name ?? '') : options.defaultLabel()
    typedFilter.value = ''
    error.value = ''
    close()
  }

  function onInput() {
    applyFilter()
    highlight.value = DEFAULT_ENTRY
    error.value = ''
    open.value = true
  }

  /** Checks the typed text once the field has lost the focus; never blocks saving. */
  function validate() {
    const typed = text.value.trim()
    if (typed === options.defaultLabel()) {
      options.categoryId.value = null
      error.value = ''
      return
    }
    const match = options.categories().find((c) => sameName(c.name, typed))
    if (match) {
      options.categoryId.value = match.id
      error.value = ''
    } else {
      error.value = options.notExistsMessage()
    }
  }

  /** Closes the list on a click outside every element of the class "relative". */
  function onDocumentClick(event: MouseEvent) {
    const target = event.target as Element | null
    if (!target?.closest?.('.relative')) close()
  }

  return {
    text,
    open,
    highlight,
    error,
    filtered,
    listShown,
    choose,
    onInput,
    onKeydown,
    onBlur,
    onFocus: openList,
    toggle: () => (open.value ? close() : openList()),
    onDocumentClick,
  }
}
