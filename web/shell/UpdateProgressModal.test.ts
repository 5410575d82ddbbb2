import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { i18n } from '../i18n'
import UpdateProgressModal from './UpdateProgressModal.vue'

beforeEach(() => vi.useFakeTimers({ now: 0 }))
afterEach(() => vi.useRealTimers())

const open = (props: Record<string, unknown> = {}) =>
  mount(UpdateProgressModal, { props: { isVisible: true, version: '1.2.0', ...props }, global: { plugins: [i18n] } })

describe('UpdateProgressModal', () => {
  it('shows percentage and sizes, and the speed once it is measured', async () => {
    const dialog = open({ downloaded: 0, total: 3 * 1024 * 1024 })
    expect(dialog.get('[data-testid=update-percent]').text()).toBe('0%')
    expect(dialog.find('[data-testid=update-speed]').exists()).toBe(false)
    vi.setSystemTime(1000)
    await dialog.setProps({ downloaded: 1024 * 1024 })
    expect(dialog.get('[data-testid=update-percent]').text()).toBe('33%')
    expect(dialog.get('[data-testid=update-bytes]').text()).toBe('Downloaded: 1 MiB / 3 MiB')
    expect(dialog.get('[data-testid=update-speed]').text()).toBe('Speed: 1 MiB/s')
  })

  it.each([
    // status, status line, heading, percentage at 2 of 5 bytes
    ['downloading', 'Downloading...', 'Downloading', '40%'],
    ['installing', 'Installing...', 'Installing', '100%'],
    ['completed', 'Completed', 'Completed', '100%'],
    ['unknown', '', 'Downloading', '40%'],
  ])('shows the status %s as %j under the heading %j, at %s', (status, text, heading, percent) => {
    const dialog = open({ status, downloaded: 2, total: 5 })
    expect(dialog.get('[data-testid=update-status]').text()).toBe(text)
    expect(dialog.get('[data-testid=update-heading]').text()).toBe(heading)
    expect(dialog.get('[data-testid=update-dialog]').attributes('aria-label')).toBe(heading)
    expect(dialog.get('[data-testid=update-percent]').text()).toBe(percent)
  })

  it.each([
    // status, downloaded bytes, percentage (null: none shown), size line (null: none shown)
    ['downloading', 1536, null, 'Downloaded: 1.5 KiB'],
    ['installing', 1536, '100%', 'Downloaded: 1.5 KiB / 1.5 KiB'],
    ['completed', 1536, '100%', 'Downloaded: 1.5 KiB / 1.5 KiB'],
    ['installing', 0, '100%', null],
  ])('without an announced size, %s after %i bytes: %s, %s', (status, downloaded, percent, bytes) => {
    const dialog = open({ status, downloaded, total: 0 })
    const text = (id: string) => {
      const element = dialog.find(`[data-testid=${id}]`)
      return element.exists() ? element.text() : null
    }
    expect([text('update-percent'), text('update-bytes')]).toEqual([percent, bytes])
    expect(dialog.text()).not.toContain('/ 0 B')
  })

  it('measures the first speed from the opening of the dialog, not from its creation', async () => {
    const dialog = open({ isVisible: false })
    vi.setSystemTime(60_000)
    await dialog.setProps({ isVisible: true, downloaded: 0, total: 10 * 1024 * 1024 })
    vi.setSystemTime(60_500)
    await dialog.setProps({ downloaded: 160 * 1024 })
    expect(dialog.get('[data-testid=update-speed]').text()).toBe('Speed: 320 KiB/s')
  })

  it('shows release notes as text, and nothing without them', () => {
    const notes = '<b>bold</b>\nline two'
    const dialog = open({ releaseNotes: notes })
    expect(dialog.find('b').exists()).toBe(false)
    expect(dialog.get('[data-testid=update-notes]').text()).toBe(notes)
    expect(open().find('[data-testid=update-notes]').exists()).toBe(false)
  })

  it('has no close control and is absent while not visible', () => {
    expect(open().find('button').exists()).toBe(false)
    expect(open({ isVisible: false }).find('[data-testid=update-dialog]').exists()).toBe(false)
  })
})
