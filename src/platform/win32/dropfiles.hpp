#pragma once
// The CF_HDROP payload: a DROPFILES header followed by the paths in UTF-16,
// each ended by a zero unit, and one more zero unit ending the list.
#include <string>
#include <vector>

namespace velbrook::platform::win32 {

std::string dropfiles_block(const std::vector<std::u16string>& paths);

}  // namespace velbrook::platform::win32
