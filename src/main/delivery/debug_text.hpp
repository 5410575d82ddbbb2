#pragma once
// The debug form of texts in the host's printed lines: in double quotes, with
// backslashes, quotes and control characters escaped.
#include <string>
#include <vector>

namespace velbrook::host {

std::string debug_quoted(const std::string& text);
// ["a", "b"]; [] when empty.
std::string debug_list(const std::vector<std::string>& items);

}  // namespace velbrook::host
