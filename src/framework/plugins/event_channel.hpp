#pragma once
// The event name a page hands to a service so that the service can report
// back to it (progress of a download, presses of a shortcut). The characters
// are those of the event service's names.
#include <nlohmann/json.hpp>

#include <cctype>
#include <string>

namespace velbrook::framework {

inline bool is_event_channel(const nlohmann::json& name) {
  if (!name.is_string()) return false;
  const auto& text = name.get_ref<const std::string&>();
  if (text.empty() || text.size() > 200) return false;
  for (unsigned char c : text)
    if (!(std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
  return true;
}

}  // namespace velbrook::framework
