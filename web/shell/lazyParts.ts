// The parts of the main window that the first screen does not need: each is
// a chunk of its own, fetched from the asset table when it is first shown.
import { defineAsyncComponent } from 'vue'

export const partLoaders = {
  settings: () => import('../settings/SettingsTab.vue'),
  gifPicker: () => import('../gifPicker/GiphyModal.vue'),
  shareCode: () => import('../sharing/ShareCodeModal.vue'),
  joinShare: () => import('../sharing/JoinShareModal.vue'),
  members: () => import('../sharing/MembersModal.vue'),
  phraseEditor: () => import('../phraseEditor/PhraseModal.vue'),
  signIn: () => import('../account/LoginModal.vue'),
  confirm: () => import('../dialogs/ConfirmModal.vue'),
  groupDialog: () => import('../dialogs/GroupModal.vue'),
  categoryDialog: () => import('../dialogs/CategoryModal.vue'),
  groupSelect: () => import('../dialogs/GroupSelectModal.vue'),
  dragList: async () => (await import('vue-draggable-plus')).VueDraggable,
}

export const SettingsTab = defineAsyncComponent(partLoaders.settings)
export const GiphyModal = defineAsyncComponent(partLoaders.gifPicker)
export const ShareCodeModal = defineAsyncComponent(partLoaders.shareCode)
export const JoinShareModal = defineAsyncComponent(partLoaders.joinShare)
export const MembersModal = defineAsyncComponent(partLoaders.members)
export const PhraseModal = defineAsyncComponent(partLoaders.phraseEditor)
export const LoginModal = defineAsyncComponent(partLoaders.signIn)
export const ConfirmModal = defineAsyncComponent(partLoaders.confirm)
export const GroupModal = defineAsyncComponent(partLoaders.groupDialog)
export const CategoryModal = defineAsyncComponent(partLoaders.categoryDialog)
export const GroupSelectModal = defineAsyncComponent(partLoaders.groupSelect)
// The drag library, which sort mode draws its lists with.
export const DragList = defineAsyncComponent(partLoaders.dragList)
