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

export function chooseLanguage(code: string): void {
  const appStore = useAppStore()
  appStore.locale = code
  setInterfaceLocale(code)
  appStore.setLocale(code)
}
