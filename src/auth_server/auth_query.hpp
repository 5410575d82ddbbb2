#pragma once
// The query records of the two sign-in routes, read from a request target's
// query as an HTML form would send it (application/x-www-form-urlencoded).
#include "core/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velbrook::auth_server {

struct AuthCallbackQuery {
  std::optional<std::string> token;
  std::optional<std::string> refresh;
  std::optional<std::string> provider;
};

struct AuthErrorQuery {
  std::optional<std::string> message;
  std::optional<std::string> provider;
};

// Replaces every ill-formed UTF-8 sequence with U+FFFD (one per maximal subpart).
std::string repair_utf8(std::string_view bytes);

// The most characters (code points) of the service's error message that are shown.
inline constexpr std::size_t kShownMessageLimit = 200;

// The service's error message as it is shown to the user, on the browser's
// page and in the sign-in dialog: valid UTF-8 in, every control character
// (line breaks and tabs too) a blank, the direction controls that would
// reorder it (U+202A..U+202E, U+2066..U+2069) removed, blanks at either end removed, and cut
// to kShownMessageLimit characters, the last of them "…" when cut.
std::string shown_message(std::string_view text);

// The name/value pairs of a form-encoded text, in order: split at "&", empty
// pieces skipped, "+" read as a blank, percent escapes decoded (a "%" without two
// hex digits stays as it is), the result repaired as UTF-8.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text);

// Field pointers of a record for a decoded key, or null for a key that names no field.
std::optional<std::string>* identify_auth_callback_query_field(AuthCallbackQuery& query, std::string_view key);
std::optional<std::string>* identify_auth_error_query_field(AuthErrorQuery& query, std::string_view key);

// Fails with "duplicate field `<name>`" when a field's key occurs twice; nothing
// else makes the reading fail.
Result<AuthCallbackQuery> extract_auth_callback_query(std::string_view query);
Result<AuthErrorQuery> extract_auth_error_query(std::string_view query);

// Debug texts for the console lines. The callback's token and refresh token
// show only whether they arrived, never any part of their value.
std::string fmt_auth_callback_query(const AuthCallbackQuery& query);
std::string fmt_auth_error_query(const AuthErrorQuery& query);

}  // namespace velbrook::auth_server
