// The main window's one sign-in dialog, drawn by the shell: every view that
// asks a guest to log in opens this one (the phrase page, the settings page,
// and the translation window through the main window's event).
import { defineStore } from 'pinia'
import { ref } from 'vue'

export const useSignInDialogStore = defineStore('signInDialog', () => {
  const open = ref(false)
  function show(): void {
    open.value = true
  }
  function close(): void {
    open.value = false
  }
  return { open, show, close }
})
