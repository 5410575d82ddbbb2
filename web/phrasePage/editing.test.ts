import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { category, group, phrase, scriptedStore, type ScriptedStore } from '../stores/scriptedStore.testkit'
import { mountBrowser, type Browser } from './browser.testkit'
import { HttpStatusError, ServiceUnreachableError } from '../api/serviceFailure'

const UNREACHABLE = 'Cannot reach the service. Check your connection and try again.'

const scripted = vi.hoisted(() => ({ store: null as unknown }))
vi.mock('../stores/session', () => ({ useSessionStore: () => scripted.store }))
vi.mock('../stores/library', () => ({ useLibraryStore: () => scripted.store }))
vi.mock('../stores/chatWindow', async (original) => ({
  ...(await original<object>()),
  useChatWindowStore: () => scripted.store,
}))
vi.mock('../stores/delivery', async (original) => ({
  ...(await original<object>()),
  useDeliveryStore: () => scripted.store,
}))
vi.mock('../stores/app', () => ({ useAppStore: () => scripted.store }))
vi.mock('../stores/startup', () => ({ useStartupStore: () => scripted.store }))
vi.mock('../stores/signIn', () => ({ useSignInStore: () => scripted.store }))

const GUEST_REFUSAL = new Error('请先登录')
let store: ScriptedStore
let browser: Browser

const find = (selector: string) => browser.wrapper.find(selector)
const get = (selector: string) => browser.wrapper.get(selector)
const entries = (menu: string) =>
  browser.wrapper.findAll(`[data-testid=${menu}-menu] [data-menu-entry]`).map((e) => ({
    key: e.attributes('data-menu-entry'),
    enabled: e.attributes('aria-disabled') === 'false',
  }))
const enabled = (menu: string) =>
  entries(menu)
    .filter((e) => e.enabled)
    .map((e) => e.key)

async function rightClick(target: { element: Element }, at = { clientX: 20, clientY: 20 }) {
  const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, ...at })
  target.element.dispatchEvent(event)
  await flushPromises()
  return event
}
async function choose(menu: string, key: string) {
  await get(`[data-testid=${menu}-menu] [data-menu-entry=${key}]`).trigger('click')
  await flushPromises()
}
async function openCategoryChips() {
  await get('[data-testid=category-header]').trigger('click')
}
const chip = (index: number) => browser.wrapper.findAll('[data-testid=chip]')[index]
const header = (groupId: string) => browser.section(groupId).get('[data-testid=group-header]')

beforeEach(() => {
  localStorage.clear()
  store = scriptedStore({
    isLoggedIn: true,
    user: { id: 'u1' },
    categories: [category('c1', { name: 'Work' })],
    groups: [
      group('g1', { name: 'One', category_id: null }),
      group('g2', { name: 'Two', category_id: null, sort_order: 1 }),
    ],
    phrases: [
      phrase('p1', { group_id: 'g1', text: 'first' }),
      phrase('p2', { group_id: 'g1', text: 'second' }),
      phrase('p3', { group_id: 'g1', text: 'third' }),
      phrase('q1', { group_id: 'g2', text: 'other' }),
    ],
  })
  scripted.store = store
})
afterEach(() => browser?.unmount())

describe('menus', () => {
  it.each([
    { source: 'shared', role: 'viewer', signedIn: true, on: [] },
    { source: 'shared', role: 'manager', signedIn: true, on: ['members', 'addGroup', 'rename'] },
    { source: 'shared', role: 'creator', signedIn: true, on: ['share', 'members', 'addGroup', 'rename', 'delete'] },
    { source: 'owned', role: undefined, signedIn: false, on: ['addGroup', 'rename', 'delete'] },
  ])('category menu of $source/$role, signed in $signedIn', async ({ source, role, signedIn, on }) => {
    store.categories = [category('c1', { source: source as never, role })]
    store.isLoggedIn = signedIn
    browser = await mountBrowser(store)
    await openCategoryChips()
    const event = await rightClick(chip(0))
    expect(event.defaultPrevented).toBe(true)
    expect(enabled('category')).toEqual(on)
    expect(find('[data-testid=category-menu] [data-testid=separator]').exists()).toBe(signedIn)
  })

  it('a disabled entry does nothing and keeps the menu open; any click elsewhere closes it', async () => {
    store.categories = [category('c1', { source: 'shared', role: 'viewer' })]
    browser = await mountBrowser(store)
    await openCategoryChips()
    await rightClick(chip(0))
    await choose('category', 'delete')
    expect(find('[data-testid=category-menu]').exists()).toBe(true)
    expect(document.querySelector('[role=dialog]')).toBeNull()
    document.body.click()
    await flushPromises()
    expect(find('[data-testid=category-menu]').exists()).toBe(false)
  })

  it.each([
    { permissions: undefined, group: [], phrase: [] },
    { permissions: { canView: true, canEdit: false, canDelete: false }, group: [], phrase: ['copyTo'] },
    {
      permissions: { canView: true, canEdit: true, canDelete: true },
      group: ['addPhrase', 'renameGroup', 'deleteSelected', 'deleteGroup'],
      phrase: ['edit', 'pinToTop', 'delete', 'moveTo', 'copyTo'],
    },
  ])(
    'group and phrase menus by permissions $permissions',
    async ({ permissions, group: groupOn, phrase: phraseOn }) => {
      store.groups[0].permissions = permissions
      store.phrases[0].permissions = permissions
      browser = await mountBrowser(store)
      await rightClick(header('g1'))
      expect(enabled('group')).toEqual(groupOn)
      await rightClick(browser.row('p1'))
      expect(find('[data-testid=group-menu]').exists()).toBe(false)
      expect(enabled('phrase')).toEqual(phraseOn)
      await get('[data-testid=menu-overlay]').trigger('click')
      expect(find('[data-testid=phrase-menu]').exists()).toBe(false)
    },
  )

  it('the pseudo-group header opens no menu and no web view menu', async () => {
    store.phrases = [...store.phrases, phrase('p9', { group_id: null })]
    store.searchPhrases.mockResolvedValue([phrase('p9', { group_id: null })])
    browser = await mountBrowser(store)
    await get('[data-testid=search]').setValue('x')
    await flushPromises()
    const event = await rightClick(header('default'))
    expect(event.defaultPrevented).toBe(true)
    expect(find('[data-testid=group-menu]').exists()).toBe(false)
  })

  it.each([
    { x: 'right - 100', clientX: window.innerWidth - 100, left: window.innerWidth - 152 },
    { x: 'right - 200', clientX: window.innerWidth - 200, left: window.innerWidth - 200 },
  ])('a group menu opened at $x sits at the right place', async ({ clientX, left }) => {
    browser = await mountBrowser(store)
    await rightClick(header('g1'), { clientX, clientY: 30 })
    expect(get('[data-testid=group-menu]').attributes('style')).toContain(`left: ${left}px`)
  })
})

describe('delete confirmations', () => {
  it.each([
    {
      name: 'a phrase by its message',
      open: () => rightClick(browser.row('p2')).then(() => choose('phrase', 'delete')),
      message: 'Delete the phrase “second”? This cannot be undone.',
    },
    {
      name: 'a group with its phrases',
      open: () => rightClick(header('g1')).then(() => choose('group', 'deleteGroup')),
      message: 'Delete group “One”? Its 3 phrases are deleted with it. This cannot be undone.',
    },
    {
      name: 'a group of one phrase',
      open: () => rightClick(header('g2')).then(() => choose('group', 'deleteGroup')),
      message: 'Delete group “Two”? Its 1 phrase is deleted with it. This cannot be undone.',
    },
  ])('name $name', async ({ open, message }) => {
    browser = await mountBrowser(store)
    await open()
    expect(get('[data-testid=message]').text()).toBe(message)
  })
})

describe('failures and successes of the editing actions', () => {
  // Each row opens its dialog or runs its entry, makes the store action fail
  // (here as for a guest) and checks the message, the log line and whether
  // the dialog is still there.
  const rows = [
    {
      name: 'delete phrase',
      action: 'deletePhrase',
      run: async () => {
        await rightClick(browser.row('p1'))
        await choose('phrase', 'delete')
        await get('[data-testid=confirm]').trigger('click')
      },
      error: 'Failed to delete phrase. Please try again.',
      log: 'Failed to delete phrase:',
      dialog: null,
    },
    {
      name: 'pin to top',
      action: 'pinPhraseToTop',
      run: async () => {
        await rightClick(browser.row('p3'))
        await choose('phrase', 'pinToTop')
      },
      error: 'Failed to pin to top. Please try again.',
      log: 'Failed to pin phrase to top:',
      success: 'Phrase pinned to top',
      dialog: null,
    },
    {
      name: 'rename group',
      action: 'updateGroup',
      run: async () => {
        await rightClick(header('g1'))
        await choose('group', 'renameGroup')
        await get('[data-testid=name]').setValue('Renamed')
        await get('form').trigger('submit')
      },
      error: 'Failed to rename group. Please try again.',
      log: 'Failed to save group:',
      dialog: 'Renamed',
    },
    {
      name: 'new group from the category menu',
      action: 'addGroup',
      run: async () => {
        await openCategoryChips()
        await rightClick(chip(0))
        await choose('category', 'addGroup')
        await get('[data-testid=name]').setValue('Fresh')
        await get('form').trigger('submit')
      },
      error: 'Failed to rename group. Please try again.',
      log: 'Failed to save group:',
      dialog: 'Fresh',
    },
    {
      name: 'delete group',
      action: 'deleteGroup',
      run: async () => {
        await rightClick(header('g2'))
        await choose('group', 'deleteGroup')
        await get('[data-testid=confirm]').trigger('click')
      },
      error: 'Failed to delete group. Please try again.',
      log: 'Failed to delete group:',
      dialog: null,
    },
    {
      name: 'new category',
      action: 'addCategory',
      run: async () => {
        await openCategoryChips()
        await get('[data-testid=chip-add]').trigger('click')
        await flushPromises()
        await get('[data-testid=name]').setValue('Cat')
        await get('form').trigger('submit')
      },
      error: 'Failed to create category',
      log: 'Failed to save category:',
      success: 'Category created',
      dialog: 'Cat',
    },
    {
      name: 'rename category',
      action: 'updateCategory',
      run: async () => {
        await openCategoryChips()
        await rightClick(chip(0))
        await choose('category', 'rename')
        await get('form').trigger('submit')
      },
      error: 'Failed to update category',
      log: 'Failed to save category:',
      success: 'Category updated',
      dialog: 'Work',
    },
    {
      name: 'delete category',
      action: 'deleteCategory',
      run: async () => {
        await openCategoryChips()
        await rightClick(chip(0))
        await choose('category', 'delete')
        await get('[data-testid=confirm]').trigger('click')
      },
      error: 'Failed to delete category',
      log: 'Failed to delete category:',
      success: 'Category deleted',
      dialog: null,
    },
    {
      name: 'save new phrase',
      action: 'addPhrase',
      run: async () => {
        await get('[data-testid=add-phrase]').trigger('click')
        await flushPromises()
        await get('[data-testid=group]').setValue('one')
        await get('textarea').setValue('Typed text')
        await get('form').trigger('submit')
      },
      error: 'Failed to save phrase. Please try again.',
      log: 'Failed to save phrase:',
      dialog: 'Typed text',
    },
  ] as const

  it.each(rows)('$name refused', async ({ action, run, error, log, dialog }) => {
    store[action].mockRejectedValue(GUEST_REFUSAL)
    browser = await mountBrowser(store)
    await run()
    await flushPromises()
    expect(browser.errors()).toEqual([error])
    expect(browser.successes()).toEqual([])
    expect(browser.logLines()).toEqual([log])
    const field = document.querySelector<HTMLInputElement>('form input[data-testid=name], form textarea')
    if (dialog === null) expect(document.querySelector('[role=dialog]')).toBeNull()
    else expect(field?.value).toBe(dialog)
  })

  it.each(rows)(
    '$name with the service out of reach says so and keeps the dialog',
    async ({ action, run, log, dialog }) => {
      store[action].mockRejectedValue(new ServiceUnreachableError('Connection refused'))
      browser = await mountBrowser(store)
      await run()
      await flushPromises()
      expect(browser.errors()).toEqual([UNREACHABLE])
      expect(browser.logLines()).toEqual([log])
      const field = document.querySelector<HTMLInputElement>('form input[data-testid=name], form textarea')
      if (dialog === null) expect(document.querySelector('[role=dialog]')).toBeNull()
      else expect(field?.value).toBe(dialog)
    },
  )

  it.each(rows)('$name accepted', async (row) => {
    browser = await mountBrowser(store)
    await row.run()
    await flushPromises()
    expect(store[row.action]).toHaveBeenCalledTimes(1)
    expect(browser.errors()).toEqual([])
    expect(browser.successes()).toEqual('success' in row ? [row.success] : [])
    expect(document.querySelector('[role=dialog]')).toBeNull()
  })

  it('passes the right arguments to the store', async () => {
    browser = await mountBrowser(store)
    await rightClick(header('g1'))
    await choose('group', 'renameGroup')
    await get('[data-testid=name]').setValue('Renamed')
    await get('form').trigger('submit')
    expect(store.updateGroup).toHaveBeenCalledWith(
      'g1',
      expect.objectContaining({ id: 'g1', name: 'Renamed', sort_order: 0 }),
    )

    await openCategoryChips()
    await rightClick(chip(0))
    await choose('category', 'addGroup')
    await get('[data-testid=category]').setValue('Default Category')
    await get('[data-testid=name]').setValue('New')
    await get('form').trigger('submit')
    // The category of the menu decides, whatever the combobox says.
    expect(store.addGroup).toHaveBeenCalledWith({ name: 'New', color: '', category_id: 'c1' })

    await rightClick(browser.row('p3'))
    await choose('phrase', 'pinToTop')
    expect(store.pinPhraseToTop).toHaveBeenCalledWith('p3')
  })

  it('share and members hand the category to the shell', async () => {
    browser = await mountBrowser(store)
    await openCategoryChips()
    await rightClick(chip(0))
    await choose('category', 'share')
    await rightClick(chip(0))
    await choose('category', 'members')
    expect(browser.wrapper.emitted('open-share-modal')).toEqual([['c1', store.categories[0]]])
    expect(browser.wrapper.emitted('open-members-modal')).toEqual([['c1', store.categories[0]]])
  })
})

describe('move and copy', () => {
  async function openTransfer(kind: 'moveTo' | 'copyTo') {
    browser = await mountBrowser(store)
    await rightClick(browser.row('p1'))
    await choose('phrase', kind)
  }
  async function pickFirstGroup() {
    await get('[data-testid=target]').trigger('keydown', { key: 'ArrowDown' })
    await get('[data-testid=target]').trigger('keydown', { key: 'Enter' })
    await get('form').trigger('submit')
    await flushPromises()
  }
  async function createGroup(name: string) {
    await get('[data-testid=target]').setValue(name)
    await get('[data-testid=target]').trigger('blur')
    await new Promise((r) => setTimeout(r, 160))
    await get('[data-testid=create-group]').trigger('click')
    await flushPromises()
  }

  it.each([
    { kind: 'moveTo', action: 'movePhraseToGroup', message: 'Phrase successfully moved to Two group' },
    { kind: 'copyTo', action: 'copyPhraseToGroup', message: 'Phrase successfully copied to Two group' },
  ] as const)('$kind an existing group', async ({ kind, action, message }) => {
    await openTransfer(kind)
    await pickFirstGroup()
    expect(store[action]).toHaveBeenCalledWith('p1', 'g2')
    expect(browser.successes()).toEqual([message])
    expect(document.querySelector('[role=dialog]')).toBeNull()
  })

  it.each([
    {
      kind: 'moveTo',
      action: 'movePhraseToGroup',
      error: 'Failed to move phrase. Please try again.',
      log: 'Failed to move phrase:',
    },
    {
      kind: 'copyTo',
      action: 'copyPhraseToGroup',
      error: 'Failed to copy phrase. Please try again.',
      log: 'Failed to copy phrase:',
    },
  ] as const)('$kind refused keeps the dialog', async ({ kind, action, error, log }) => {
    store[action].mockRejectedValue(GUEST_REFUSAL)
    await openTransfer(kind)
    await pickFirstGroup()
    expect(browser.errors()).toEqual([error])
    expect(browser.logLines()).toEqual([log])
    expect(document.querySelector<HTMLInputElement>('[data-testid=target]')?.value).toBe('Default Category - Two')
  })

  it.each([
    { kind: 'moveTo', action: 'movePhraseToGroup', message: 'Phrase successfully moved to new group Brand new' },
    { kind: 'copyTo', action: 'copyPhraseToGroup', message: 'Phrase successfully copied to new group Brand new' },
  ] as const)('$kind a new group: only the name, then the transfer', async ({ kind, action, message }) => {
    store.addGroup.mockResolvedValue(group('gn', { name: 'Brand new' }))
    await openTransfer(kind)
    await createGroup('Brand new')
    expect(store.addGroup).toHaveBeenCalledWith({ name: 'Brand new' })
    expect(store[action]).toHaveBeenCalledWith('p1', 'gn')
    expect(browser.successes()).toEqual([message])
  })

  it.each([
    { kind: 'moveTo', log: 'Failed to create group and move phrase:' },
    { kind: 'copyTo', log: 'Failed to create group and copy phrase:' },
  ] as const)('$kind a new group that the store refuses', async ({ kind, log }) => {
    store.addGroup.mockRejectedValue(GUEST_REFUSAL)
    await openTransfer(kind)
    await createGroup('   ')
    expect(store.addGroup).toHaveBeenCalledWith({ name: '' })
    expect(browser.errors()).toEqual(['Failed to create group. Please try again.'])
    expect(browser.logLines()).toEqual([log])
    expect(document.querySelector('[role=dialog]')).not.toBeNull()
  })
})

describe('saving a phrase into a typed new group', () => {
  const REFUSED_RIGHT = new HttpStatusError('Permission denied', 403)

  async function saveInto(groupName: string) {
    await get('[data-testid=add-phrase]').trigger('click')
    await flushPromises()
    await get('[data-testid=group]').setValue(groupName)
    await get('textarea').setValue('Typed text')
    await get('form').trigger('submit')
    await flushPromises()
  }

  it.each([
    { name: 'both saved', phraseFails: false, errors: [], open: false },
    {
      name: 'the phrase refused',
      phraseFails: true,
      errors: ['Group “My replies” was created, but the phrase was not saved. Please try again.'],
      open: true,
    },
  ])('group first, then the phrase: $name', async ({ phraseFails, errors, open }) => {
    store.addGroup.mockImplementation(async (input) => {
      const created = group('gn', { ...(input as object), name: 'My replies' })
      store.groups.push(created)
      return created
    })
    if (phraseFails) store.addPhrase.mockRejectedValueOnce(new Error('down'))
    browser = await mountBrowser(store)
    await saveInto(' My replies ')
    expect(store.addGroup).toHaveBeenCalledWith({ name: 'My replies', category_id: null })
    expect(store.addPhrase).toHaveBeenCalledWith(expect.objectContaining({ group_id: 'gn', text: 'Typed text' }))
    expect(browser.errors()).toEqual(errors)
    expect(find('[data-testid=phrase-modal]').exists()).toBe(open)
    if (!open) return
    // The retry finds the created group by its name: no second group.
    await get('form').trigger('submit')
    await flushPromises()
    expect(store.addGroup).toHaveBeenCalledTimes(1)
    expect(store.addPhrase).toHaveBeenLastCalledWith(expect.objectContaining({ group_id: 'gn' }))
  })

  it('a category whose role became viewer: the role text, nothing written', async () => {
    store.categories = [category('c2', { name: 'Team', source: 'shared', role: 'editor' })]
    store.groups = [group('g5', { name: 'Shared', category_id: 'c2' })]
    store.phrases = []
    browser = await mountBrowser(store)
    await get('[data-testid=add-phrase]').trigger('click')
    await flushPromises()
    await get('[data-testid=group]').setValue('shared')
    await get('[data-testid=group-option]').trigger('click')
    store.categories[0].role = 'viewer'
    await get('textarea').setValue('Typed text')
    await get('form').trigger('submit')
    await flushPromises()
    expect(browser.errors()).toEqual(['You can only view “Team”: nothing was saved there.'])
    expect(store.addPhrase).not.toHaveBeenCalled()
  })

  it('a write the service refuses for a right reads the categories again and names the role', async () => {
    store.categories = [category('c2', { name: 'Team', source: 'shared', role: 'editor' })]
    store.groups = [group('g5', { name: 'Shared', category_id: 'c2' })]
    store.addPhrase.mockRejectedValueOnce(REFUSED_RIGHT)
    store.loadCategories.mockImplementation(async () => {
      store.categories = [category('c2', { name: 'Team', source: 'shared', role: 'viewer' })]
    })
    browser = await mountBrowser(store)
    await saveInto('Shared')
    expect(store.loadCategories).toHaveBeenCalledWith(false)
    expect(browser.errors()).toEqual(['You can only view “Team”: nothing was saved there.'])
    expect(find('[data-testid=phrase-modal]').exists()).toBe(true)
  })
})

describe('selection mode and batch delete', () => {
  async function startSelection() {
    browser = await mountBrowser(store)
    await rightClick(header('g1'))
    await choose('group', 'deleteSelected')
  }
  const count = () => get('[data-testid=selection-count]').text()

  it('selects by rows, check boxes and the group box; other groups count too', async () => {
    await startSelection()
    expect(count()).toBe('Selection Mode: 0 selected')
    expect(get('[data-testid=delete-selected]').attributes('disabled')).toBeDefined()
    expect(find('[data-testid=toggle-sort]').exists()).toBe(false)
    await browser.row('p1').trigger('click')
    await browser.row('q1').trigger('click')
    expect(count()).toBe('Selection Mode: 2 selected')
    expect(browser.row('q1').find('[data-testid=select]').exists()).toBe(false)
    const groupBox = browser.section('g1').get<HTMLInputElement>('[data-testid=select-all]')
    expect(groupBox.element.indeterminate).toBe(true)
    await groupBox.trigger('change')
    expect(count()).toBe('Selection Mode: 4 selected')
    expect(groupBox.element.checked).toBe(true)
    await groupBox.trigger('change')
    expect(count()).toBe('Selection Mode: 1 selected')
    await browser.row('p2').trigger('dblclick')
    expect(store.sendTextToApp).not.toHaveBeenCalled()
    await rightClick(browser.row('p2'))
    expect(find('[data-testid=phrase-menu]').exists()).toBe(false)
    expect(browser.row('p2').attributes('data-has-context-menu')).toBeUndefined()
  })

  it('stops at the first failed deletion, keeps the rest and leaves the mode', async () => {
    store.deletePhrase.mockResolvedValueOnce(undefined).mockRejectedValueOnce(GUEST_REFUSAL)
    await startSelection()
    await browser.section('g1').get('[data-testid=select-all]').trigger('change')
    await get('[data-testid=delete-selected]').trigger('click')
    await get('[data-testid=confirm]').trigger('click')
    await flushPromises()
    expect(store.deletePhrase.mock.calls).toEqual([['p1'], ['p2']])
    expect(browser.errors()).toEqual(['Failed to delete selected phrases'])
    expect(browser.logLines()).toEqual(['Failed to delete selected phrases:'])
    expect(find('[data-testid=selection-count]').exists()).toBe(false)
    expect(document.querySelector('[role=dialog]')).toBeNull()
  })

  it('deletes all selected one after the other and reports success', async () => {
    await startSelection()
    await browser.row('p3').trigger('click')
    await browser.row('q1').trigger('click')
    await get('[data-testid=delete-selected]').trigger('click')
    await get('[data-testid=confirm]').trigger('click')
    await flushPromises()
    expect(store.deletePhrase.mock.calls).toEqual([['p3'], ['q1']])
    expect(browser.successes()).toEqual(['Selected phrases deleted successfully'])
  })

  it('cancelling the confirmation or the mode ends it', async () => {
    await startSelection()
    await browser.row('p1').trigger('click')
    await get('[data-testid=delete-selected]').trigger('click')
    await get('[data-testid=cancel]').trigger('click')
    expect(find('[data-testid=selection-count]').exists()).toBe(false)
    await rightClick(header('g1'))
    await choose('group', 'deleteSelected')
    await get('[data-testid=cancel-selection]').trigger('click')
    expect(find('[data-testid=selection-count]').exists()).toBe(false)
    expect(store.deletePhrase).not.toHaveBeenCalled()
  })
})
