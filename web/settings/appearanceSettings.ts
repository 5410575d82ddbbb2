// Theme and interface language of the settings page's appearance card.
import { setInterfaceLocale } from '../i18n'
import { useAppStore } from '../stores/app'
import { useThemeStore } from '../stores/theme'
import type { SettingsPageStore, ThemeChoice } from './settingsPage'

// "system" is resolved once, now: the stored theme does not follow later
// changes of the system's preference.
export function chooseTheme(page: SettingsPageStore, choice: ThemeChoice): void {
  page.selectedTheme = choice
  const prefersDark = () => window.matchMedia('(prefers-color-scheme: dark)').matches
  const resolved = choice === 'system' ? (prefersDark() ? 'dark' : 'light') : choice
  useThemeStore().setTheme(resolved)
}

// The texts switch once the language's catalog is at hand; the choice is
// stored at once.
export function chooseLanguage(code: string): Promise<void> {
  const appStore = useAppStore()
  appStore.locale = code
  const switched = setInterfaceLocale(code).catch((error) => {
    console.error('Failed to apply the interface language:', error)
  })
  appStore.setLocale(code)
  return switched
}
