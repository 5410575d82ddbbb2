/*
 * Parses shortcut texts into a set of modifier bits and a single key name, and prints a
 * combination back in one canonical spelling. Each "+"-separated part counts as a modifier if it
 * can, and as a key otherwise, and exactly one key is required.
 */
#include "framework/plugins/global_shortcut/shortcut_text.hpp"

#include "core/text.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

namespace velbrook::framework {

namespace {

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// Several spellings share one bit: "CmdOrCtrl" and "control" both give the Ctrl bit, while "Cmd"
// gives Meta.
std::optional<unsigned> modifier_of(const std::string& token) {
  static const std::map<std::string, unsigned> names = {
      {"CTRL", platform::kHotkeyCtrl},
      {"CONTROL", platform::kHotkeyCtrl},
      {"COMMANDORCONTROL", platform::kHotkeyCtrl},
      {"CMDORCTRL", platform::kHotkeyCtrl},
      {"SHIFT", platform::kHotkeyShift},
      {"ALT", platform::kHotkeyAlt},
      {"OPTION", platform::kHotkeyAlt},
      {"META", platform::kHotkeyMeta},
      {"SUPER", platform::kHotkeyMeta},
      {"CMD", platform::kHotkeyMeta},
      {"COMMAND", platform::kHotkeyMeta},
      {"WIN", platform::kHotkeyMeta},
  };
  auto it = names.find(upper(token));
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> key_of(const std::string& token) {
  if (token.size() == 1) {
    const unsigned char c = token[0];
    if (std::isalpha(c)) return std::string(1, static_cast<char>(std::toupper(c)));
    if (c == ' ') return std::string("Space");
    if (c > 0x20 && c < 0x7f) return token;  // digits and punctuation
    return std::nullopt;
  }
  const std::string name = upper(token);
  // A name of at most three characters made of an F and digits is a function key: "f05" gives 5
  // and so "F5", while "F0" and "F25" fall outside 1 to 24 and are refused.
  if (name.size() <= 3 && name[0] == 'F' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const int n = std::stoi(name.substr(1));
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
    return std::nullopt;
  }
  static const std::map<std::string, std::string> names = {
      {"SPACE", "Space"},
      {"ENTER", "Enter"},
      {"RETURN", "Enter"},
      {"TAB", "Tab"},
      {"ESCAPE", "Escape"},
      {"ESC", "Escape"},
      {"BACKSPACE", "Backspace"},
      {"DELETE", "Delete"},
      {"DEL", "Delete"},
      {"INSERT", "Insert"},
      {"HOME", "Home"},
      {"END", "End"},
      {"PAGEUP", "PageUp"},
      {"PAGEDOWN", "PageDown"},
      {"ARROWUP", "ArrowUp"},
      {"UP", "ArrowUp"},
      {"ARROWDOWN", "ArrowDown"},
      {"DOWN", "ArrowDown"},
      {"ARROWLEFT", "ArrowLeft"},
      {"LEFT", "ArrowLeft"},
      {"ARROWRIGHT", "ArrowRight"},
      {"RIGHT", "ArrowRight"},
      {"PRINTSCREEN", "PrintScreen"},
      {"PAUSE", "Pause"},
      {"PLUS", "+"},
  };
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

}  // namespace

Result<platform::HotkeyCombo> parse_shortcut(const std::string& text) {
  const auto refuse = [&](const std::string& why) { return fail("Invalid shortcut \"" + text + "\": " + why); };
  if (text.empty() || text.size() > 100) return refuse("expected modifiers and a key joined with +");

  // "Ctrl++" names the plus key itself.
  std::vector<std::string> tokens;
  std::string rest = text;
  std::string trailing_key;
  // A text ending in "++" has the plus key last: "Ctrl++" leaves rest "Ctrl" with the key "+", and
  // "+" alone is the plus key with no modifiers.
  if (rest.size() >= 2 && rest.substr(rest.size() - 2) == "++") {
    trailing_key = "+";
    rest = rest.substr(0, rest.size() - 2);
  } else if (rest == "+") {
    trailing_key = "+";
    rest.clear();
  }
  // Splits on each "+": "Ctrl+Shift+S" gives Ctrl, Shift and S, while "Ctrl++S" gives an empty
  // middle part, which is refused below.
  for (size_t start = 0; !rest.empty();) {
    const auto plus = rest.find('+', start);
    tokens.push_back(rest.substr(start, plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  if (!trailing_key.empty()) tokens.push_back(trailing_key);

  platform::HotkeyCombo combo;
  for (const auto& raw : tokens) {
    // A part that is exactly one space stays untrimmed so that it can name the Space key; any
    // other part loses its surrounding spaces and tabs.
    const std::string token = raw == " " ? raw : std::string(trim(raw, " \t"));
    if (token.empty()) return refuse("an empty part");
    if (auto mod = modifier_of(token)) {
      combo.modifiers |= *mod;
      continue;
    }
    auto key = key_of(token);
    if (!key) return refuse("unknown key \"" + token + "\"");
    // A second non-modifier part is refused, so "A+B" fails; a repeated modifier just sets the
    // same bit again.
    if (!combo.key.empty()) return refuse("more than one key");
    combo.key = *key;
  }
  if (combo.key.empty()) return refuse("it has no key");
  return combo;
}

std::string canonical_shortcut(const platform::HotkeyCombo& combo) {
  std::string out;
  const std::pair<unsigned, const char*> order[] = {{platform::kHotkeyCtrl, "Ctrl"},
                                                    {platform::kHotkeyShift, "Shift"},
                                                    {platform::kHotkeyAlt, "Alt"},
                                                    {platform::kHotkeyMeta, "Meta"}};
  // Alt and Ctrl with the key S print as "Ctrl+Alt+S".
  for (auto [bit, name] : order)
    if (combo.modifiers & bit) (out += name) += '+';
  return out + combo.key;
}

}  // namespace velbrook::framework
