import { exists } from './page-expressions.mjs'
// The phrase editor driven as a user does: the add button, a group chosen in
// the group field's list, text typed into the text box. `host` is a host of
// the harness.

// Opens the editor for a new phrase in the group named `group` and types `text`.
export async function startNewPhrase(host, group, text) {
  await host.click('[data-testid=add-phrase]')
  await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })
  await host.click('[data-testid=phrase-modal] [data-testid=group]')
  await host.type(group)
  await host.press('ArrowDown')
  await host.press('Enter')
  await host.click('[data-testid=phrase-modal] [data-testid=text]')
  await host.type(text)
}

// Opens the editor for a new phrase, empties its group field, whatever the
// editor chose at first, and types `text`.
export async function startPhraseWithoutGroup(host, text) {
  await host.click('[data-testid=add-phrase]')
  await host.waitFor(exists('[data-testid=phrase-modal]'), { timeoutMs: 10000 })
  await host.click('[data-testid=phrase-modal] [data-testid=group]')
  await host.press('Ctrl+A')
  await host.press('Backspace')
  await host.click('[data-testid=phrase-modal] [data-testid=text]')
  await host.type(text)
}
