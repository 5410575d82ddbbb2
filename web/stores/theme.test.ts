import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useThemeStore } from './theme'

function systemPrefers(dark: boolean) {
  window.matchMedia = vi.fn((query: string) => ({ matches: dark && query === '(prefers-color-scheme: dark)' })) as never
}

beforeEach(() => {
  localStorage.clear()
  document.documentElement.classList.remove('dark')
  setActivePinia(createPinia())
})

describe('theme', () => {
  it.each([
    ['dark', false, true],
    ['light', true, false],
    ['DARK', true, false],
    [null, true, true],
    [null, false, false],
  ])('stored %s with a dark system %s gives dark %s', (stored, systemDark, dark) => {
    if (stored !== null) localStorage.setItem('theme', stored)
    systemPrefers(systemDark)
    const theme = useThemeStore()
    theme.initTheme()
    expect(theme.isDarkMode).toBe(dark)
    expect(document.documentElement.classList.contains('dark')).toBe(dark)
    expect(localStorage.getItem('theme')).toBe(stored)
  })

  it('stores and applies a chosen theme', () => {
    const theme = useThemeStore()
    theme.setTheme('dark')
    expect([
      theme.isDarkMode,
      document.documentElement.classList.contains('dark'),
      localStorage.getItem('theme'),
    ]).toEqual([true, true, 'dark'])
    theme.setTheme('light')
    expect([
      theme.isDarkMode,
      document.documentElement.classList.contains('dark'),
      localStorage.getItem('theme'),
    ]).toEqual([false, false, 'light'])
  })
})
