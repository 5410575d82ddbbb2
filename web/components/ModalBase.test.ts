import { mount, type VueWrapper } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import type { Component } from 'vue'
import { i18n } from '../i18n'
import AuthDialog from '../account/AuthDialog.vue'
import ConfirmModal from '../dialogs/ConfirmModal.vue'
import ShareCodeModal from '../sharing/ShareCodeModal.vue'
import UpdateProgressModal from '../shell/UpdateProgressModal.vue'
import ModalBase from './ModalBase.vue'

// The event each dialog closes with.
const closings = (wrapper: VueWrapper) =>
  Object.keys(wrapper.emitted()).filter((name) => ['close', 'cancel'].includes(name))

describe('the modal layer', () => {
  it.each([
    [true, ['close']],
    [false, []],
  ])(
    'closeOnBackdrop %s: a click on the layer closes with %j, a click inside never does',
    async (closeOnBackdrop, expected) => {
      const layer = mount(ModalBase, { props: { closeOnBackdrop }, slots: { default: '<p class="inside">text</p>' } })
      await layer.get('.inside').trigger('click')
      expect(layer.emitted('close')).toBeUndefined()
      await layer.trigger('click')
      expect(closings(layer)).toEqual(expected)
    },
  )

  it.each<[string, { layer?: 'sign-in' | 'update' }, string]>([
    ['the layer', {}, 'z-dialog'],
    ['the sign-in layer', { layer: 'sign-in' }, 'z-sign-in'],
    ['the update layer', { layer: 'update' }, 'z-update'],
  ])('%s takes its place in the stacking table', (_name, props, layerClass) => {
    expect(mount(ModalBase, { props }).classes()).toContain(layerClass)
  })

  // Which dialogs a click beside them closes: the share code's does; the
  // confirmation, the sign-in dialogs and the update's progress close only
  // through their own buttons.
  it.each<[string, Component, Record<string, unknown>, string[]]>([
    ['share code', ShareCodeModal, { shareCode: 'ABCD1234' }, ['close']],
    ['confirmation', ConfirmModal, { title: 'Delete?', message: 'Gone for good.' }, []],
    ['sign-in', AuthDialog, { title: 'Sign in', width: 'wide' }, []],
    [
      'update progress',
      UpdateProgressModal,
      { isVisible: true, version: '9.9.9', downloaded: 1, total: 10, status: 'downloading' },
      [],
    ],
  ])('the %s dialog, clicked beside it, closes with %j', async (_name, dialog, props, expected) => {
    const wrapper = mount(dialog, { props, global: { plugins: [i18n] } })
    await wrapper.findComponent(ModalBase).trigger('click')
    expect(closings(wrapper)).toEqual(expected)
  })
})
