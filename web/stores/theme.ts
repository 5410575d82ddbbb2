// The theme store: dark or light, applied as the class "dark" on the
// document's root element, on which every dark style rule keys.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { readStoredText, storeText } from '../preferences/storedValues'

export const THEME_STORAGE_KEY = 'theme'

function systemPrefersDark(): boolean {
  try {
    return window.matchMedia?.('(prefers-color-scheme: dark)').matches ?? false
  } catch {
    return false
  }
}

export const useThemeStore = defineStore('theme', () => {
  const isDarkMode = ref(false)

  function applyTheme(): void {
    document.documentElement.classList.toggle('dark', isDarkMode.value)
  }

  function setTheme(theme: string): void {
    isDarkMode.value = theme === 'dark'
    storeText(THEME_STORAGE_KEY, theme)
    applyTheme()
  }

  // The stored choice, else the system's preference; stores nothing.
  function initTheme(): void {
    const stored = readStoredText(THEME_STORAGE_KEY)
    isDarkMode.value = stored ? stored === 'dark' : systemPrefersDark()
    applyTheme()
  }

  return { isDarkMode, setTheme, initTheme }
})
