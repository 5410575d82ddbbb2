#pragma once
// The addresses that the opener and shell services hand to the system:
// mailto, tel, http and https only.
#include "core/result.hpp"

#include <QUrl>

#include <string>

namespace velbrook::framework {

// Parses `text` as an address to open outside the program. Fails with the
// cause for another scheme, a control character, a web address without a
// host, or a mailto/tel address without a target.
Result<QUrl> parse_external_url(const std::string& text);

}  // namespace velbrook::framework
