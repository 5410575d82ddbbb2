// Captures every view of the main window as PNG files, for looking at: the
// test build against the fake services, a signed-in user with long names
// and a guest, in light and dark, in the given languages and window sizes.
// Not a test; it asserts nothing beyond reaching each view.
//
// Under the display and D-Bus session the end-to-end tests use:
//   node --experimental-websocket tests/e2e/support/capture-views.mjs OUT_DIR \
//     [--sizes 350x625,350x600] [--languages en,ja] [--themes light,dark] [--only NAME,...]
// Files: OUT_DIR/<size>-<language>-<theme>-<view>.png
import { mkdirSync, writeFileSync } from 'node:fs'
import path from 'node:path'
import { startHost } from '../harness.mjs'
import { signInWithTokens } from './sign-in.mjs'
import { sizeMainWindow } from './main-window-size.mjs'
import { startNewPhrase, startPhraseWithoutGroup } from './phrase-editor.mjs'
import { startFakeService } from '../../fixtures/fake-service/server.mjs'
import { startFakeGifService } from '../../fixtures/fake-gif/server.mjs'
import { exists } from './page-expressions.mjs'

const argument = (name, fallback) => {
  const index = process.argv.indexOf(`--${name}`)
  return index > 0 ? process.argv[index + 1].split(',') : fallback
}
const outDir = process.argv[2]
if (!outDir || outDir.startsWith('--')) {
  console.error(
    'usage: capture-views.mjs OUT_DIR [--sizes 350x625,350x600] [--languages en,ja] [--themes light,dark] [--only NAME,...]',
  )
  process.exit(2)
}
const sizes = argument('sizes', ['350x625', '350x600']).map((s) => s.split('x').map(Number))
const languages = argument('languages', ['en', 'ja'])
const themes = argument('themes', ['light', 'dark'])
const only = argument('only', null)
mkdirSync(outDir, { recursive: true })

const gone = (selector) => `!document.querySelector(${JSON.stringify(selector)})`
const frames = 'new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 350))))'

const service = await startFakeService()
const gifs = await startFakeGifService({ total: 45 })

const LONG_CATEGORY = 'Customer Support - Refunds and Returns (EMEA)'
function seedLibrary(userId, memberIds) {
  const team = `${userId}-team`
  const categories = [
    { id: team, name: 'Team', sort_order: 1 },
    { id: `${userId}-long`, name: LONG_CATEGORY, sort_order: 2 },
    { id: `${userId}-sales`, name: 'Sales', sort_order: 3 },
    { id: `${userId}-edge`, name: 'Onboarding', sort_order: 4 },
  ]
  const groups = [
    { id: `${userId}-g1`, name: 'Customer Support - Refunds and Escalations', sort_order: 1 },
    { id: `${userId}-g2`, name: 'Greetings', sort_order: 2 },
    {
      id: `${userId}-g3`,
      name: 'Customer Support - Refunds for damaged deliveries',
      category_id: `${userId}-long`,
      sort_order: 1,
    },
    { id: `${userId}-g4`, name: 'Follow-ups', sort_order: 3 },
  ]
  const phrases = []
  const texts = [
    'Thank you for contacting us. We have received your refund request and will process it within 3-5 business days.',
    'こんにちは！ご連絡ありがとうございます。担当者が確認のうえ、できるだけ早くご返信いたします。',
    'Hello',
    'Could you please send us a photo of the damaged item and your order number, so that we can open a claim with the carrier?',
  ]
  for (const [g, group] of groups.entries()) {
    for (let p = 0; p < 4; p++) {
      phrases.push({
        group_id: group.id,
        title: p === 0 ? 'Refund confirmation (long title)' : p === 2 ? 'Hi' : null,
        title_color: p === 0 ? '#EB144C' : null,
        hotkey: p === 1 && g === 0 ? 'Ctrl+Shift+1' : null,
        text: texts[(p + g) % texts.length],
        sort_order: p + 1,
      })
    }
  }
  service.library.seed(userId, { categories, groups, phrases })
  for (const [member, role] of memberIds) service.library.setMemberRole(team, member, role)
  return { team }
}

let host
async function shot(prefix, name) {
  await host.evaluate(frames)
  const { data } = await host.send('Page.captureScreenshot', { format: 'png' })
  writeFileSync(path.join(outDir, `${prefix}-${name}.png`), Buffer.from(data, 'base64'))
}
const wanted = (name) => !only || only.includes(name)

async function withLook(theme, language) {
  await host.evaluate(
    `localStorage.setItem('theme', ${JSON.stringify(theme)}); localStorage.setItem('locale', ${JSON.stringify(language)})`,
  )
  await host.send('Page.reload')
  await host.waitFor(`typeof window.sendPhraseText === 'function'`, { timeoutMs: 20000 })
}

async function closeBy(selector, modal) {
  await host.click(selector)
  await host.waitFor(gone(modal), { timeoutMs: 5000 })
}

// One view: open it, capture it, close it. A view that cannot be reached is
// reported and skipped, so one broken view does not hide the others.
async function view(prefix, name, open, close) {
  if (!wanted(name)) return
  try {
    await open()
    await shot(prefix, name)
  } catch (error) {
    console.error(`${prefix}-${name}: ${error.message}`)
    await shot(prefix, `${name}-FAILED`).catch(() => {})
  }
  try {
    await close?.()
  } catch (error) {
    console.error(`${prefix}-${name} (closing): ${error.message}`)
  }
}

async function openCategoryBar() {
  if (!(await host.evaluate(exists('[data-testid=chip-join]')))) await host.click('[data-testid=category-header]')
  await host.waitFor(exists('[data-testid=chip-join]'), { timeoutMs: 10000 })
}
const escapeMenus = async () => {
  if (await host.evaluate(exists('[data-testid=menu-overlay]'))) await host.click({ x: 5, y: 300 })
  await host.evaluate(`document.body.click()`)
}

async function signedInViews(prefix, team) {
  await view(prefix, 'phrases', () => host.waitFor(exists('[data-phrase-id]'), { timeoutMs: 20000 }))
  await view(
    prefix,
    'phrases-end',
    async () => {
      await host.wheel('.phrase-scroll', 5000)
    },
    () => host.wheel('.phrase-scroll', -5000),
  )
  await view(
    prefix,
    'sort-mode-end',
    async () => {
      await host.wheel('.phrase-scroll', 5000)
      await host.click('[data-testid=toggle-sort]')
      await host.waitFor(exists('.drag-handle'), { timeoutMs: 10000 })
    },
    async () => {
      await host.click('[data-testid=toggle-sort]')
      await host.waitFor(gone('.drag-handle'), { timeoutMs: 10000 })
      await host.wheel('.phrase-scroll', -5000)
    },
  )
  await view(
    prefix,
    'tooltip',
    async () => {
      await host.hover('[data-phrase-id] [data-testid=text]')
      await host.waitFor(exists('[data-testid=tooltip]'), { timeoutMs: 5000 })
    },
    () => host.hover({ x: 5, y: 5 }),
  )
  await view(
    prefix,
    'selection-tooltip',
    async () => {
      await host.rightClick('[data-testid=group-header]')
      await host.click('[data-testid=group-menu] [data-menu-entry=deleteSelected]')
      await host.waitFor(exists('[data-testid=delete-selected]'), { timeoutMs: 5000 })
      await host.hover('[data-phrase-id] [data-testid=text]')
      await host.waitFor(exists('[data-testid=tooltip]'), { timeoutMs: 5000 })
    },
    async () => {
      await host.hover({ x: 5, y: 5 })
      await host.click('[data-testid=cancel-selection]')
    },
  )
  await view(
    prefix,
    'group-menu',
    async () => {
      await host.rightClick('[data-testid=group-header]')
      await host.waitFor(exists('[data-testid=group-menu]'))
    },
    escapeMenus,
  )
  await view(
    prefix,
    'phrase-menu',
    async () => {
      const point = await host.centerOf('[data-phrase-id]')
      await host.rightClick({ x: point.x + 100, y: point.y })
      await host.waitFor(exists('[data-testid=phrase-menu]'))
    },
    escapeMenus,
  )
  await view(prefix, 'categories', openCategoryBar)
  await view(
    prefix,
    'category-menu-edge',
    async () => {
      await openCategoryBar()
      // A right-click on the right end of the chip that reaches furthest right.
      const point = await host.evaluate(`(() => {
      const chips = [...document.querySelectorAll('[data-testid=chip]')].map((c) => c.getBoundingClientRect());
      const r = chips.sort((a, b) => b.right - a.right)[0];
      return { x: r.right - 3, y: r.top + r.height / 2 };
    })()`)
      await host.rightClick(point)
      await host.waitFor(exists('[data-testid=category-menu]'))
    },
    escapeMenus,
  )
  // The group dialog opened from the "Sales" chip: its list highlights Sales.
  await view(
    prefix,
    'group-dialog-list',
    async () => {
      await openCategoryBar()
      const chip = await host.evaluate(`(() => {
        const r = [...document.querySelectorAll('[data-testid=chip]')].find((c) => c.textContent.includes('Sales')).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      })()`)
      await host.rightClick(chip)
      await host.waitFor(exists('[data-menu-entry=addGroup]'))
      await host.click('[data-menu-entry=addGroup]')
      await host.waitFor(exists('#group-modal-category'))
      await host.click('#group-modal-category')
      await host.waitFor(exists('[data-testid=category-list]'))
    },
    () => closeBy('[role=dialog] [data-testid=cancel]', '#group-modal-category'),
  )
  await view(prefix, 'editor', async () => {
    await host.click('[data-testid=add-phrase]')
    await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })
  })
  await view(prefix, 'editor-groups', async () => {
    await host.click('[data-testid=phrase-modal] [data-testid=group]')
    await host.waitFor(exists('[data-testid=group-list]'))
  })
  await view(
    prefix,
    'editor-end',
    async () => {
      await host.click('[data-testid=phrase-modal] [data-testid=title]')
      await host.wheel('[data-testid=phrase-modal-body]', 3000)
    },
    () => closeBy('[data-testid=phrase-modal] [data-testid=cancel]', '[data-testid=phrase-modal]'),
  )
  // An AI edit compared and then inserted, the editor's body scrolled to its end each time.
  await view(prefix, 'editor-comparison-end', async () => {
    await startNewPhrase(host, 'Greetings', 'Hello world, thank you for writing to us.')
    await host.click('[data-testid=ai-button]')
    await host.click('[data-testid=ai-polish]')
    await host.waitFor(exists('[data-testid=comparison]'), { timeoutMs: 15000 })
    await host.wheel('[data-testid=phrase-modal-body]', 3000)
  })
  await view(
    prefix,
    'editor-inserted-end',
    async () => {
      await host.click('[data-testid=ai-insert]')
      await host.waitFor(exists('[data-testid=highlighted]'))
    },
    () => closeBy('[data-testid=phrase-modal] [data-testid=cancel]', '[data-testid=phrase-modal]'),
  )
  await view(
    prefix,
    'editor-refused',
    async () => {
      await startPhraseWithoutGroup(host, Array.from({ length: 16 }, (_, i) => `Line ${i + 1}`).join('\n'))
      await host.click('[data-testid=phrase-modal] [data-testid=submit]')
      await host.waitFor(exists('[data-testid=group-error]'))
      await host.evaluate(frames)
    },
    () => closeBy('[data-testid=phrase-modal] [data-testid=cancel]', '[data-testid=phrase-modal]'),
  )
  await view(
    prefix,
    'editor-emoji',
    async () => {
      await host.click('[data-testid=add-phrase]')
      await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })
      await host.click('[data-testid=emoji-button]')
      await host.waitFor(exists('[data-testid=emoji-picker]'))
    },
    () => closeBy('[data-testid=phrase-modal] [data-testid=cancel]', '[data-testid=phrase-modal]'),
  )
  await view(
    prefix,
    'group-edit',
    async () => {
      await host.rightClick('[data-testid=group-header]')
      await host.click('[data-testid=group-menu] [data-menu-entry=renameGroup]')
      await host.waitFor(exists('[data-testid=category]'))
    },
    () => host.click('[data-testid=cancel]'),
  )
  await view(
    prefix,
    'group-edit-categories',
    async () => {
      await host.rightClick('[data-testid=group-header]')
      await host.click('[data-testid=group-menu] [data-menu-entry=renameGroup]')
      await host.click('[data-testid=category-toggle]')
      await host.waitFor(exists('[data-testid=category-list]'))
    },
    () => host.click('[data-testid=cancel]'),
  )
  const openMoveTo = async () => {
    await host.rightClick('[data-phrase-id]')
    await host.click('[data-testid=phrase-menu] [data-menu-entry=moveTo]')
    await host.waitFor(exists('[data-testid=target]'))
  }
  await view(
    prefix,
    'move-to',
    async () => {
      await openMoveTo()
      await host.waitFor(exists('[data-testid=group-list]'))
    },
    () => host.click('[data-testid=cancel]'),
  )
  await view(
    prefix,
    'move-to-no-match',
    async () => {
      await openMoveTo()
      await host.type('Nothing like this')
      await host.waitFor(exists('[data-testid=no-group]'))
    },
    () => host.click('[data-testid=cancel]'),
  )
  await view(
    prefix,
    'confirm',
    async () => {
      await host.rightClick('[data-phrase-id]')
      await host.click('[data-testid=phrase-menu] [data-menu-entry=delete]')
      await host.waitFor(exists('[data-testid=confirm]'))
    },
    () => host.click('[data-testid=cancel]'),
  )
  await view(
    prefix,
    'category-add',
    async () => {
      await openCategoryBar()
      await host.click('[data-testid=chip-add]')
      await host.waitFor(exists('[data-testid=name]'))
    },
    () => host.click('[data-testid=cancel]'),
  )
  await view(
    prefix,
    'category-taken',
    async () => {
      await openCategoryBar()
      await host.click('[data-testid=chip-add]')
      await host.waitFor(exists('[data-testid=name]'))
      await host.type(' SALES ')
      await host.click('[data-testid=submit]')
      await host.waitFor(exists('[data-testid=name-error]'))
    },
    () => host.click('[data-testid=cancel]'),
  )
  await view(
    prefix,
    'share',
    async () => {
      await openCategoryBar()
      await host.rightClick(`[data-category-id="${team}"]`)
      await host.click('[data-testid=category-menu] [data-menu-entry=share]')
      await host.waitFor(exists('[data-testid=share-code]'), { timeoutMs: 10000 })
    },
    () => host.click('[data-testid=share-close]'),
  )
  await view(
    prefix,
    'join',
    async () => {
      await openCategoryBar()
      await host.click('[data-testid=chip-join]')
      await host.waitFor(exists('[data-testid=join-code]'))
    },
    () => host.click('[data-testid=join-close]'),
  )
  await view(
    prefix,
    'members',
    async () => {
      await openCategoryBar()
      await host.rightClick(`[data-category-id="${team}"]`)
      await host.click('[data-testid=category-menu] [data-menu-entry=members]')
      await host.waitFor('document.querySelectorAll("[data-testid=member-row]").length >= 3', { timeoutMs: 10000 })
    },
    () => host.click('[data-testid=members-close]'),
  )
  await view(prefix, 'gif', async () => {
    await host.click('[data-testid=giphy]')
    await host.waitFor('document.querySelectorAll("[data-testid=gif-tile]").length === 20', { timeoutMs: 15000 })
  })
  await view(
    prefix,
    'gif-toast',
    async () => {
      await host.click('[data-testid=gif-tile]')
      await host.waitFor(exists('[data-testid=toast]'), { timeoutMs: 15000 })
    },
    () => host.click('[data-testid=giphy-close]'),
  )
  // A search the GIF service fails (a search, so that no kept answer stands in for it).
  await view(
    prefix,
    'gif-failed',
    async () => {
      await host.click('[data-testid=giphy]')
      gifs.failNext(1, 503)
      await host.click('[data-testid=giphy-search]')
      await host.type('broken')
      await host.waitFor(exists('[data-testid=giphy-failure-text]'), { timeoutMs: 15000 })
    },
    () => host.click('[data-testid=giphy-close]'),
  )
  await view(prefix, 'settings', async () => {
    await host.click('[data-testid=settings-button]')
    await host.waitFor(exists('[data-testid=settings-page]'))
  })
  await view(
    prefix,
    'settings-toast',
    async () => {
      await host.click('[data-testid=attach-to-browser]')
      await host.waitFor(exists('[data-testid=message-stack] [data-testid=toast]'), { timeoutMs: 5000 })
    },
    () => host.click('[data-testid=attach-to-browser]'),
  )
  await view(prefix, 'settings-end', async () => {
    await host.wheel('[data-testid=settings-page] .overflow-y-auto', 5000)
  })
  await view(
    prefix,
    'settings-end-toast',
    async () => {
      await host.click('[data-testid=check-update]')
      await host.waitFor(exists('[data-testid=message-stack] [data-testid=toast]'), { timeoutMs: 10000 })
    },
    () => host.click('[data-testid=message-stack] [data-testid=toast] button[aria-label]'),
  )
  await view(
    prefix,
    'settings-clear-data',
    async () => {
      await host.click('[data-testid=clear-data]')
      await host.waitFor(exists('[data-testid=settings-page] [data-testid=confirm]'))
    },
    async () => {
      await host.click('[data-testid=settings-page] [data-testid=cancel]')
      await host.click('[data-testid=settings-close]')
    },
  )
}

async function guestViews(prefix) {
  await view(prefix, 'guest', async () => {
    await host.waitFor(exists('[data-testid=login]'), { timeoutMs: 20000 })
  })
  await view(
    prefix,
    'guest-editor',
    async () => {
      await host.click('[data-testid=add-phrase]')
      await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })
    },
    () => closeBy('[data-testid=phrase-modal] [data-testid=cancel]', '[data-testid=phrase-modal]'),
  )
  await view(
    prefix,
    'guest-category',
    async () => {
      if (!(await host.evaluate(exists('[data-testid=chip-add]')))) await host.click('[data-testid=category-header]')
      await host.waitFor(exists('[data-testid=chip-add]'))
      await host.click('[data-testid=chip-add]')
      await host.waitFor(exists('[data-testid=editor-sign-in]'), { timeoutMs: 10000 })
    },
    () => closeBy('[role=dialog] [data-testid=cancel]', '[data-testid=editor-sign-in]'),
  )
  await view(
    prefix,
    'guest-search',
    async () => {
      await host.click('[data-testid=search]')
      await host.type('Login')
      await host.waitFor(exists('[data-testid=search-sign-in]'))
    },
    async () => {
      await host.click('[data-testid=search]')
      await host.press('Ctrl+A')
      await host.press('Backspace')
      await host.waitFor(gone('[data-testid=search-sign-in]'))
    },
  )
  const prompt = '[data-testid=message-stack] [data-testid=toast-login]'
  await view(
    prefix,
    'guest-translate-prompt',
    async () => {
      await host.click('[data-phrase-id] [data-testid=translate]')
      await host.waitFor(exists(prompt))
    },
    () => closeBy('[data-testid=message-stack] [data-testid=toast] button[aria-label]', prompt),
  )
  await view(
    prefix,
    'guest-import-prompt',
    async () => {
      await host.click('[data-testid=settings-button]')
      await host.waitFor(exists('[data-testid=settings-page]'))
      await host.click('[data-testid=settings-page] [data-testid=import]')
      await host.waitFor(exists(prompt))
    },
    async () => {
      await closeBy('[data-testid=message-stack] [data-testid=toast] button[aria-label]', prompt)
      await host.click('[data-testid=settings-close]')
    },
  )
  await view(prefix, 'login', async () => {
    await host.click('[data-testid=login]')
    await host.waitFor(exists('[data-testid=login-dialog]'))
  })
  await view(prefix, 'email-login', async () => {
    await host.click('[data-testid=email-login]')
    await host.waitFor(exists('[data-testid=email-form]'))
  })
  await view(prefix, 'email-refused', async () => {
    await host.click('[data-testid=email-submit]')
    await host.waitFor(exists('[data-testid=email-error]'))
  })
  await view(prefix, 'email-register', async () => {
    await host.click('[data-testid=switch-mode]')
    await host.waitFor(exists('[data-testid=password-error], [data-testid=email-form]'))
  })
  await view(prefix, 'reset', async () => {
    await host.click('[data-testid=switch-mode]')
    await host.click('[data-testid=forgot-password]')
    await host.waitFor(exists('[data-testid=reset-step-1]'))
  })
}

const members = [
  service.signIn({ email: 'priya.ramanathan@example.test', display_name: 'Priya Ramanathan-Krishnamurthy' }).user,
  service.signIn({ email: 'priya.ramanathan@support.example.test', display_name: 'priya.ramanathan' }).user,
  service.signIn({ email: 'a.rather.long.address@example.test', display_name: '山田 花子（カスタマーサポート担当）' })
    .user,
]
service.library.ownedWithRole = true
const owner = service.signIn({
  email: 'priya.ramanathan@owner.example.test',
  display_name: 'Priya Ramanathan (Owner of the team)',
})
const { team } = seedLibrary(owner.user.id, [
  [members[0].id, 'editor'],
  [members[1].id, 'viewer'],
  [members[2].id, 'manager'],
])

try {
  for (const mode of ['user', 'guest']) {
    host = await startHost({ fakeService: service, settings: { gif_service_url: gifs.baseUrl } })
    if (mode === 'user') {
      await signInWithTokens(host, owner)
      await host.waitFor(exists('[data-phrase-id]'), { timeoutMs: 30000 })
    }
    for (const [width, height] of sizes) {
      await sizeMainWindow(host, width, height)
      for (const language of languages) {
        for (const theme of themes) {
          await withLook(theme, language)
          const prefix = `${width}x${height}-${language}-${theme}`
          if (mode === 'user') await signedInViews(prefix, team)
          else await guestViews(prefix)
        }
      }
    }
    await host.stop()
  }
} finally {
  await host?.stop()
  await gifs.stop()
  await service.stop()
}
