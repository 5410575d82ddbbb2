// The hotkey rule lives in hotkeys/hotkeyRule.ts; this name stays for the
// library import until it imports from there.
export { isAcceptedHotkey } from '../hotkeys/hotkeyRule'
