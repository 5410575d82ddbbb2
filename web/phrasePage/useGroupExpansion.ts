// Which groups of the phrase page are expanded: every group is, unless the
// user collapsed it, also groups that arrive later.
import { computed, reactive } from 'vue'
import { useLibraryStore } from '../stores/library'
import { DEFAULT_GROUP_KEY } from '../library/groupList'

export function useGroupExpansion() {
  const library = useLibraryStore()
  const collapsed = reactive<Record<string, boolean>>({})
  const isExpanded = (id: string) => collapsed[id] !== true
  const anyExpanded = computed(() => isExpanded(DEFAULT_GROUP_KEY) || library.groups.some((g) => isExpanded(g.id)))

  function toggle(id: string) {
    collapsed[id] = isExpanded(id)
  }

  // Collapses every group while any is expanded, else expands them all.
  function toggleAll() {
    const collapse = anyExpanded.value
    for (const id of [DEFAULT_GROUP_KEY, ...library.groups.map((g) => g.id)]) collapsed[id] = collapse
  }

  return { isExpanded, anyExpanded, toggle, toggleAll }
}
