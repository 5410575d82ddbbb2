// Set-up of every front-end test: the chunks that the phrase page and the
// store fetch on first use (the editing dialogs, the drag library, the
// services the first screen does not need, the other languages' catalogs)
// are fetched once before the tests, so that a test sees them at hand, as the
// running page does a moment after its start. The fetch on first use itself
// is driven end to end. The larger parts (settings, editor, GIF picker) are
// left to the tests that show them; tests without a page need none.
import { beforeAll } from 'vitest'

type AsyncPart = { __asyncLoader: () => Promise<unknown> }

// The first transform of these modules in a fresh worker can take longer
// than a test's own bound on a machine busy with builds beside the tests.
const LOADING_BOUND_MS = 180_000

beforeAll(async () => {
  if (typeof window === 'undefined') return
  const [{ i18n }, { messages }, lazyParts] = await Promise.all([
    import('../i18n'),
    import('../i18n/messages'),
    import('./lazyParts'),
  ])
  for (const [locale, catalog] of Object.entries(messages)) i18n.global.setLocaleMessage(locale, catalog)
  const {
    ConfirmModal,
    GroupModal,
    CategoryModal,
    GroupSelectModal,
    ContextMenu,
    FloatingBoxes,
    Toast,
    UpdateProgressModal,
  } = lazyParts
  await Promise.all([
    ...[
      ConfirmModal,
      GroupModal,
      CategoryModal,
      GroupSelectModal,
      ContextMenu,
      FloatingBoxes,
      Toast,
      UpdateProgressModal,
    ].map((part) => (part as unknown as AsyncPart).__asyncLoader()),
    import('../phrasePage/dragList').then(({ fetchDragList }) => fetchDragList()),
    import('../db/syncService'),
    import('../api/dataApi'),
    import('../account/refreshToken'),
    import('../update/updateFlow'),
    import('../hotkeys/globalShortcutService'),
  ])
}, LOADING_BOUND_MS)
