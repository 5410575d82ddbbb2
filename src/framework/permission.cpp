/*
 * Decides whether a page may make a call. check_caller requires both a window that the capability
 * lists and a URL on the local origin. check_operation adds the capability's operation list.
 * check_http_url matches outgoing URLs against the allow and deny globs. Each refusal is a plain
 * failure built with fail().
 */
#include "framework/permission.hpp"

#include <algorithm>
#include <cctype>

namespace velbrook::framework {

namespace {
constexpr std::string_view kLocalOrigin = "velbrook://localhost";

std::string lower_scheme(std::string url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return url;
  std::transform(url.begin(), url.begin() + colon, url.begin(), [](unsigned char c) { return std::tolower(c); });
  return url;
}

bool glob(std::string_view p, std::string_view v) {
  if (p.empty()) return v.empty();
  if (p.substr(0, 2) == "**") {
    for (size_t i = 0; i <= v.size(); ++i)
      if (glob(p.substr(2), v.substr(i))) return true;
    return false;
  }
  if (p[0] == '*') {
    for (size_t i = 0; i <= v.size(); ++i) {
      if (glob(p.substr(1), v.substr(i))) return true;
      if (i < v.size() && v[i] == '/') break;
    }
    return false;
  }
  return !v.empty() && p[0] == v[0] && glob(p.substr(1), v.substr(1));
}
}  // namespace

bool scope_pattern_matches(const std::string& pattern, const std::string& value) { return glob(pattern, value); }

bool is_local_content(const std::string& url) {
  // An rfind that starts at 0 can only match at the start, which makes this a prefix test.
  if (url.rfind(kLocalOrigin, 0) != 0) return false;
  // The origin must end here: "velbrook://localhost.evil" is another host.
  return url.size() == kLocalOrigin.size() || url[kLocalOrigin.size()] == '/';
}

namespace {
Error refusal(const std::string& name) { return fail("Command " + name + " not allowed by ACL"); }
}  // namespace

Result<void> check_caller(const Capability& capability, const Caller& caller, const std::string& name) {
  // Our windows show nothing but the embedded pages, so a call from any
  // other address is refused whatever the capability says of remote content.
  if (!capability.windows.count(caller.window_label) || !is_local_content(caller.url)) return refusal(name);
  return {};
}

Result<void> check_operation(const Capability& capability, const Caller& caller, const std::string& operation) {
  // The caller is checked first, so a wrong window or page is refused even for a granted
  // operation, with the same text.
  if (auto caller_ok = check_caller(capability, caller, operation); !caller_ok) return caller_ok;
  if (!capability.operations.count(operation)) return refusal(operation);
  return {};
}

Result<void> check_http_url(const Capability& capability, const std::string& url) {
  const std::string normalized = lower_scheme(url);
  const auto matches = [&](const std::vector<std::string>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return glob(p, normalized); });
  };
  // Deny wins over allow: a URL must match some allow pattern and no deny pattern, and with no
  // allow patterns every URL is refused.
  if (matches(capability.http_allow) && !matches(capability.http_deny)) return {};
  return fail("url not allowed on the configured scope: " + url);
}

}  // namespace velbrook::framework
