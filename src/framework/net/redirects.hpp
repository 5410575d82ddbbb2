#pragma once
// The rules of a followed redirect, as a fetch has them: which answers are
// redirects, where they lead, and what the next request keeps.
#include "framework/net/http_client.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velbrook::framework::http {

// The value of the last header of that name (in any case), or null.
const std::string* find_header(const HeaderList& headers, std::string_view name);

bool is_redirect(long status);

// Resolves `location` against `base` (an absolute URL); nullopt when it cannot be parsed.
std::optional<std::string> resolve_url(const std::string& base, const std::string& location);

// Turns `request` into the one that follows a `status` redirect to `next`
// (an absolute URL): a 303 (other than for GET or HEAD) and a POST answered
// by 301 or 302 become a GET without body or content headers; the
// authorization header is dropped on the way to another origin.
void follow_redirect(Request& request, long status, const std::string& next);

}  // namespace velbrook::framework::http
