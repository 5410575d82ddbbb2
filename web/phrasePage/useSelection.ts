// Selection mode: the phrases picked for a batch delete, and the delete
// itself, one phrase after the other, stopping at the first failure.
import { computed, reactive, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import type { Phrase } from '../api/types'
import { useLibraryStore } from '../stores/library'
import { ownFailureText } from '../api/serviceFailure'

export interface Reports {
  success: (message: string) => void
  error: (message: string) => void
}

export function useSelection(reports: Reports) {
  const library = useLibraryStore()
  const { t } = useI18n()
  const active = ref(false)
  const groupId = ref<string | null>(null)
  const selected = reactive(new Set<string>())
  const confirming = ref(false)
  const count = computed(() => selected.size)

  function start(id: string) {
    active.value = true
    groupId.value = id
    selected.clear()
  }

  function end() {
    active.value = false
    groupId.value = null
    selected.clear()
    confirming.value = false
  }

  function toggle(id: string) {
    if (selected.has(id)) selected.delete(id)
    else selected.add(id)
  }

  /** All of the group's shown phrases off when all were on, otherwise all on. */
  function toggleAll(phrases: readonly Phrase[]) {
    const allOn = phrases.length > 0 && phrases.every((p) => selected.has(p.id))
    for (const p of phrases) {
      if (allOn) selected.delete(p.id)
      else selected.add(p.id)
    }
  }

  function groupState(phrases: readonly Phrase[]): 'all' | 'some' | 'none' {
    const on = phrases.filter((p) => selected.has(p.id)).length
    if (on > 0 && on === phrases.length) return 'all'
    return on > 0 ? 'some' : 'none'
  }

  async function confirmDelete() {
    if (selected.size === 0) {
      reports.error(t('groups.noPhrasesSelected'))
      return
    }
    try {
      for (const id of [...selected]) await library.deletePhrase(id)
      reports.success(t('groups.deleteSelectedSuccess'))
    } catch (error) {
      console.error('Failed to delete selected phrases:', error)
      reports.error(ownFailureText(error, t, 'groups.deleteSelectedFailed'))
    }
    end()
  }

  return {
    active,
    groupId,
    selected,
    count,
    confirming,
    start,
    end,
    toggle,
    toggleAll,
    groupState,
    confirmDelete,
    isSelected: (id: string) => selected.has(id),
  }
}
