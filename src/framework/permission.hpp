#pragma once
// The permission check that every page call of a plug-in operation passes.
#include "framework/context.hpp"
#include "core/result.hpp"

#include <string>

namespace velbrook::framework {

struct Caller {
  std::string window_label;  // "main", "toolbar", "translation", ...
  std::string url;           // the page that made the call
};

// True when `url` is one of the embedded pages (the host's own scheme and host).
bool is_local_content(const std::string& url);

// Checks who makes a call of `name` (a host command or a plug-in operation):
// one of the capability's windows showing one of the embedded pages. The
// refusal text is "Command <name> not allowed by ACL".
Result<void> check_caller(const Capability& capability, const Caller& caller, const std::string& name);

// Checks a page's call of `operation` ("plugin:<service>|<op>"): the caller
// as above, and the operation granted by the capability. The refusal text is
// "Command <operation> not allowed by ACL".
Result<void> check_operation(const Capability& capability, const Caller& caller, const std::string& operation);

// Matches `url` against the HTTP scope (allow patterns minus deny patterns).
// The refusal text is "url not allowed on the configured scope: <url>".
Result<void> check_http_url(const Capability& capability, const std::string& url);

// Glob match of scope patterns: "*" matches within one path segment, "**" anything.
bool scope_pattern_matches(const std::string& pattern, const std::string& value);

}  // namespace velbrook::framework
