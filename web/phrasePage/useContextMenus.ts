// The three context menus of the browser: which one is open, for which record
// and where. The group and phrase menus exclude each other; the category menu
// may stay open beside one of them.
import { onBeforeUnmount, onMounted, ref } from 'vue'
import { menuPosition, type MenuKind } from './placement'

export interface OpenMenu {
  id: string
  x: number
  y: number
}

export function useContextMenus() {
  const category = ref<OpenMenu | null>(null)
  const group = ref<OpenMenu | null>(null)
  const phrase = ref<OpenMenu | null>(null)

  function place(kind: MenuKind, id: string, event: MouseEvent): OpenMenu {
    const { x, y } = menuPosition(kind, event.clientX, event.clientY, window.innerWidth, window.innerHeight)
    return { id, x, y }
  }

  function openCategory(id: string, event: MouseEvent) {
    event.preventDefault()
    event.stopPropagation()
    category.value = place('category', id, event)
  }

  function openGroup(id: string, event: MouseEvent) {
    event.preventDefault()
    phrase.value = null
    group.value = place('group', id, event)
  }

  function openPhrase(id: string, event: MouseEvent) {
    event.preventDefault()
    group.value = null
    phrase.value = place('phrase', id, event)
  }

  function closeGroupAndPhrase() {
    group.value = null
    phrase.value = null
  }

  function closeAll() {
    category.value = null
    closeGroupAndPhrase()
  }

  onMounted(() => document.addEventListener('click', closeAll))
  onBeforeUnmount(() => document.removeEventListener('click', closeAll))

  return { category, group, phrase, openCategory, openGroup, openPhrase, closeGroupAndPhrase, closeAll }
}
