// The data card: export, import, clear data and the import template.
import { reactive, toRaw, toRefs } from 'vue'
import { ownFailureText } from '../api/serviceFailure'
import { opener } from '../host'
import { getImportTemplatePath } from '../host/commands'
import { t } from '../i18n'
import { useAppStore } from '../stores/app'
import { useLibraryStore } from '../stores/library'
import { usePhraseHotkeysStore } from '../stores/phraseHotkeys'
import { useStartupStore } from '../stores/startup'
import { failureText, writeOnDisk, type FailureTextKeys } from './fileWriteFailure'
import { exportLibrary, type BackupFile } from './libraryExport'
import { importLibrary, type LibraryTarget } from '../import/libraryImport'
import type { SettingsPageStore } from './settingsPage'

// The library and the five preferences as they are at the click.
function collectBackup(page: SettingsPageStore): BackupFile {
  const library = useLibraryStore()
  return {
    phrases: toRaw(library.phrases),
    groups: toRaw(library.groups),
    categories: toRaw(library.categories),
    settings: {
      theme: page.selectedTheme,
      language: useAppStore().locale,
      alwaysOnTop: useAppStore().alwaysOnTop,
      autostart: page.autostartEnabled,
      globalHotkey: page.hotkeyText,
    },
  }
}

export function exportData(page: SettingsPageStore): Promise<void> {
  return exportLibrary({ collect: () => collectBackup(page), showToast: page.showToast })
}

// The import adds through the library store; the phrase hotkeys are
// registered once at its end.
export function importTarget(): LibraryTarget {
  const { batchPhraseShortcuts } = usePhraseHotkeysStore()
  return reactive({ ...toRefs(useLibraryStore()), batchPhraseShortcuts })
}

export function importData(page: SettingsPageStore): Promise<void> {
  return importLibrary({
    library: importTarget(),
    showToast: page.showToast,
    showSignInPrompt: page.showSignInPrompt,
    page,
  })
}

// The confirmation stays open while the clear runs; the success toast comes
// only once the application state has started again.
export async function clearData(page: SettingsPageStore): Promise<void> {
  try {
    await useLibraryStore().clearAllData()
    page.confirmOpen = false
    await useStartupStore().init()
    page.showToast(t('toast.dataClearSuccess'), 'success')
  } catch (error) {
    // A fixed log text, kept as written.
    console.error('清空数据失败:', error)
    page.confirmOpen = false
    page.showToast(ownFailureText(error, t, 'toast.dataClearFailed'), 'error')
  }
}

const TEMPLATE_FAILURE: FailureTextKeys = {
  diskFull: 'settings.templateDiskFull',
  cannotWrite: 'settings.templateCannotWrite',
  other: 'settings.openTemplateFailed',
}

export async function openImportTemplate(page: SettingsPageStore): Promise<void> {
  try {
    // The host writes the template on its first use.
    const path = await writeOnDisk(() => getImportTemplatePath())
    await opener.openPath(path)
  } catch (error) {
    // A fixed log text, kept as written.
    console.error('打开导入模板文件失败:', error)
    page.showToast(failureText(error, TEMPLATE_FAILURE), 'error')
  }
}
