import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { i18n, setInterfaceLocale } from '../i18n'
import ConfirmModal from './ConfirmModal.vue'

const mountModal = (props: Record<string, string>) =>
  mount(ConfirmModal, { props: { title: 'Delete?', message: 'It cannot be undone.', ...props }, global: { plugins: [i18n] } })

describe('ConfirmModal', () => {
  it.each([
    ['given texts', { confirmText: 'Confirm Clear', cancelText: 'Keep' }, ['Keep', 'Confirm Clear']],
    ['empty texts fall back to the common ones', { confirmText: '', cancelText: '' }, ['Cancel', 'Confirm']],
    ['no texts at all', {}, ['Cancel', 'Confirm']],
  ])('%s: cancel first, then confirm', (_, props, labels) => {
    setInterfaceLocale('en')
    const wrapper = mountModal(props)
    expect(wrapper.findAll('button').map((b) => b.text())).toEqual(labels)
    expect(wrapper.text()).toContain('Delete?')
    expect(wrapper.text()).toContain('It cannot be undone.')
  })

  it('sends cancel and confirm from its buttons and nothing for a click outside the panel', async () => {
    const wrapper = mountModal({})
    await wrapper.find('[role="dialog"]').trigger('click')
    expect(wrapper.emitted()).not.toHaveProperty('cancel')
    await wrapper.find('[data-testid="confirm-cancel"]').trigger('click')
    await wrapper.find('[data-testid="confirm-ok"]').trigger('click')
    expect(Object.keys(wrapper.emitted()).filter((e) => e === 'cancel' || e === 'confirm')).toEqual(['cancel', 'confirm'])
  })

  it('shows outside text as text', () => {
    const wrapper = mountModal({ title: '<b>x</b>', message: '<img src=x onerror=alert(1)>' })
    expect(wrapper.find('img').exists()).toBe(false)
    expect(wrapper.text()).toContain('<img src=x onerror=alert(1)>')
  })
})
