#pragma once
// Shortcut texts as the pages write them: modifiers and one key joined with
// "+", e.g. "Ctrl+Shift+S", "Alt+F2", "Ctrl+ARROWUP". Modifier and key names
// are read without regard to case; the canonical text orders the modifiers
// Ctrl, Shift, Alt, Meta and names the key as platform::HotkeyCombo does.
#include "core/result.hpp"
#include "platform/global_hotkeys.hpp"

#include <string>

namespace velbrook::framework {

Result<platform::HotkeyCombo> parse_shortcut(const std::string& text);
std::string canonical_shortcut(const platform::HotkeyCombo& combo);

}  // namespace velbrook::framework
