// The query-string reader of the sign-in routes: form decoding (duplicate
// keys, percent and plus escapes, bad UTF-8) and the two query records.
// A query that decodes is encoded again and decodes to the same names and
// values; everything decoded is valid UTF-8; a record is refused exactly
// when one of its keys comes twice; the console text never shows a token.
#include "fuzz_check.hpp"
#include "utf8_reference.hpp"

#include "auth_server/auth_query.hpp"

#include <map>

namespace {

using namespace velbrook;
using namespace velbrook::auth_server;

std::string form_encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

void check_pairs(std::string_view query) {
  const auto pairs = parse_form_urlencoded(query);
  std::string again;
  for (const auto& [name, value] : pairs) {
    FUZZ_CHECK(fuzz::is_valid_utf8(name) && fuzz::is_valid_utf8(value));
    if (!again.empty()) again += '&';
    again += form_encoded(name) + "=" + form_encoded(value);
  }
  const auto reread = parse_form_urlencoded(again);
  FUZZ_CHECK(reread == pairs);
}

void check_repair(std::string_view bytes) {
  const std::string repaired = repair_utf8(bytes);
  FUZZ_CHECK(fuzz::is_valid_utf8(repaired));
  FUZZ_CHECK(repair_utf8(repaired) == repaired);
  if (fuzz::is_valid_utf8(bytes)) FUZZ_CHECK(repaired == bytes);
}

template <class Record, class Identify>
void check_record(std::string_view query, const Result<Record>& record, Identify identify) {
  std::map<std::string, int> seen;
  std::map<std::string, std::string> first;
  bool duplicate = false;
  for (const auto& [name, value] : parse_form_urlencoded(query)) {
    Record probe;
    if (!identify(probe, name)) continue;
    if (++seen[name] == 2) duplicate = true;
    first.emplace(name, value);
  }
  FUZZ_CHECK(record.ok() == !duplicate);
  if (!record) return;
  Record copy = record.value();
  for (const auto& [name, value] : first) FUZZ_CHECK(*identify(copy, name) == value);
}

// The console line depends only on which tokens are there, never on what
// they hold: it equals the line of a query whose present tokens are empty.
void check_console_text(const AuthCallbackQuery& query) {
  const auto blanked = [](const std::optional<std::string>& token) {
    return token ? std::optional<std::string>(std::string()) : std::nullopt;
  };
  const std::string reference = fmt_auth_callback_query({blanked(query.token), blanked(query.refresh), query.provider});
  FUZZ_CHECK(fmt_auth_callback_query(query) == reference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto query = fuzz::as_text(data, size);
  check_pairs(query);
  check_repair(query);
  const auto callback = extract_auth_callback_query(query);
  check_record(query, callback, identify_auth_callback_query_field);
  if (callback) check_console_text(callback.value());
  const auto error = extract_auth_error_query(query);
  check_record(query, error, identify_auth_error_query_field);
  if (error) (void)fmt_auth_error_query(error.value());
  return 0;
}
