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
    expect(dialog.get('[data-testid=update-bytes]').text()).toBe('Downloaded: 1 MB / 3 MB')
    expect(dialog.get('[data-testid=update-speed]').text()).toBe('Speed: 1 MB/s')
  })

  it.each([
    ['downloading', 'Downloading...'],
    ['installing', 'Installing...'],
    ['completed', 'Completed'],
    ['unknown', ''],
  ])('shows the status %s as %j', (status, text) => {
    expect(open({ status }).get('[data-testid=update-status]').text()).toBe(text)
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
