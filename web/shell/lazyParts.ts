// The parts of the main window that the first screen does not need: each is
// a chunk of its own, fetched from the asset table when it is first shown.
import { defineAsyncComponent } from 'vue'
import { loadLaterEnglishTexts } from '../i18n'

// A part that shows English texts the first screen does not: they come with it.
const withLaterTexts =
  <T>(load: () => Promise<T>) =>
  async (): Promise<T> =>
    (await Promise.all([load(), loadLaterEnglishTexts()]))[0]

export const partLoaders = {
  settings: withLaterTexts(() => import('../settings/SettingsTab.vue')),
  gifPicker: withLaterTexts(() => import('../gifPicker/GiphyModal.vue')),
  shareCode: withLaterTexts(() => import('../sharing/ShareCodeModal.vue')),
  joinShare: withLaterTexts(() => import('../sharing/JoinShareModal.vue')),
  members: withLaterTexts(() => import('../sharing/MembersModal.vue')),
  phraseEditor: withLaterTexts(() => import('../phraseEditor/PhraseModal.vue')),
  signIn: withLaterTexts(() => import('../account/LoginModal.vue')),
  confirm: () => import('../dialogs/ConfirmModal.vue'),
  groupDialog: () => import('../dialogs/GroupModal.vue'),
  categoryDialog: () => import('../dialogs/CategoryModal.vue'),
  groupSelect: () => import('../dialogs/GroupSelectModal.vue'),
  contextMenu: () => import('../phrasePage/ContextMenu.vue'),
  hoverBoxes: () => import('../phrasePage/FloatingBoxes.vue'),
  toast: () => import('../components/Toast.vue'),
  updateProgress: withLaterTexts(() => import('./UpdateProgressModal.vue')),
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
export const ContextMenu = defineAsyncComponent(partLoaders.contextMenu)
// The phrase tooltip and the image preview, first drawn on a hover.
export const FloatingBoxes = defineAsyncComponent(partLoaders.hoverBoxes)
export const Toast = defineAsyncComponent(partLoaders.toast)
export const UpdateProgressModal = defineAsyncComponent(partLoaders.updateProgress)
