/*
 * Decodes the sign-in routes' form-encoded queries into records and formats them for the console.
 * parse_form_urlencoded splits the text at '&', and decode_form_component undoes '+' and percent
 * escapes and passes the bytes through repair_utf8. extract_query then maps each decoded name to a
 * record field through an identify function and refuses a repeated field. shown_message turns a
 * service message into one line of at most kShownMessageLimit code points, relying on the valid
 * UTF-8 that repair_utf8 leaves. The debug formatters quote values with escapes and hide the
 * tokens' values.
 */
#include "auth_server/auth_query.hpp"

#include "core/text.hpp"

#include <cstdint>
#include <cstdio>

namespace velbrook::auth_server {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// -1 marks a non-hex character; callers test both digits before combining them.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decode_form_component(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // Escapes can produce any byte, such as %FF, so the result is repaired before it becomes a name
  // or value. This is what lets later steps assume valid UTF-8.
  return repair_utf8(bytes);
}

// identify returns a pointer into the record being filled, or null for a name to skip. Unknown
// names are ignored even when repeated. A known name seen twice fails even if its first value was
// empty, because presence is checked, not content.
template <class Record, class Identify>
Result<Record> extract_query(std::string_view query, Identify identify) {
  Record record;
  for (auto& [name, value] : parse_form_urlencoded(query)) {
    std::optional<std::string>* field = identify(record, name);
    if (field == nullptr) continue;
    if (field->has_value()) return fail("duplicate field `" + name + "`");
    *field = std::move(value);
  }
  return record;
}

// A value as a quoted debug text: quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    char escape[16];
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u{%x}", c);
      out += escape;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // C1 control characters (U+0080..U+009F); the text is valid UTF-8 here.
      std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned char>(text[i + 1]));
      out += escape;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::string debug_value(const std::optional<std::string>& value) {
  return value ? "Some(" + debug_quoted(*value) + ")" : "None";
}

std::string debug_presence(const std::optional<std::string>& value) { return value ? "Some(<redacted>)" : "None"; }

}  // namespace

namespace {

// U+202A..U+202E (embeddings and overrides) and U+2066..U+2069 (isolates), as UTF-8.
bool is_bidi_control(std::string_view at) {
  // Each of these code points takes three bytes, E2 80 AA..AE or E2 81 A6..A9, so fewer than three
  // remaining bytes cannot hold one.
  if (at.size() < 3 || static_cast<unsigned char>(at[0]) != 0xE2) return false;
  const auto second = static_cast<unsigned char>(at[1]), third = static_cast<unsigned char>(at[2]);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string shown_message(std::string_view text) {
  std::string flat;
  flat.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      flat += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      flat += ' ';  // a C1 control character (U+0080..U+009F)
      ++i;
    } else if (is_bidi_control(text.substr(i))) {
      // Skips the two continuation bytes; the loop's own increment skips the lead.
      i += 2;  // dropped: the message keeps its own order
    } else {
      flat += static_cast<char>(c);
    }
  }
  // Trimming after flattening also removes line breaks and tabs at either end, since they are
  // blanks by now.
  const std::string_view trimmed = trim(flat, " ");
  // Code points are counted by their lead bytes: the text is valid UTF-8.
  std::size_t characters = 0, cut = trimmed.size();
  // Continuation bytes (10xxxxxx) are skipped, so only lead bytes are counted. cut records where
  // the 200th code point starts, and a 201st cuts the text there: 199 characters plus "…" make
  // exactly 200. A text of exactly 200 characters is returned whole.
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if ((static_cast<unsigned char>(trimmed[i]) & 0xC0) == 0x80) continue;
    if (characters == kShownMessageLimit - 1) cut = i;
    // Trimming again drops a blank that the cut left at the end before the ellipsis is added.
    if (++characters > kShownMessageLimit) return std::string(trim(trimmed.substr(0, cut), " ")) + "\u2026";
  }
  return std::string(trimmed);
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // needed counts the continuation bytes. low and high narrow the first one's range, which
    // rejects overlong forms (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
    int needed = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // Lone continuations, C0, C1 and F5..FF can never start a sequence, and each becomes one
      // U+FFFD.
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    bool complete = true;
    for (int k = 0; k < needed; ++k, ++end) {
      if (end >= bytes.size()) {
        complete = false;
        break;
      }
      const auto next = static_cast<unsigned char>(bytes[end]);
      if (next < low || next > high) {
        complete = false;
        break;
      }
      // Only the first continuation has the narrowed range; the later ones take the full 80..BF.
      low = 0x80;
      high = 0xBF;
    }
    if (complete) {
      out.append(bytes.substr(i, end - i));
    } else {
      out += kReplacement;  // the offending byte starts the next sequence
    }
    // end points at the byte that broke the sequence, not past it, so that byte is read again as a
    // possible lead. E2 82 41 gives one U+FFFD and then A. E0 80 gives two U+FFFD: 80 is below
    // E0's bound A0, and it is then a lone continuation.
    i = end;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // The <= lets the piece after the last '&' be read. Empty text or a trailing '&' gives an empty
  // piece, which is skipped, and start passing the size ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t equals = piece.find('=');
      const std::string_view name = piece.substr(0, equals);
      // A piece without '=' is a name with an empty value, so "token" alone sets token to an empty
      // string.
      const std::string_view value = equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
      pairs.emplace_back(decode_form_component(name), decode_form_component(value));
    }
    start = end + 1;
  }
  return pairs;
}

// Keys are matched after decoding, so t%6Fken also selects token.
std::optional<std::string>* identify_auth_callback_query_field(AuthCallbackQuery& query, std::string_view key) {
  if (key == "token") return &query.token;
  if (key == "refresh") return &query.refresh;
  if (key == "provider") return &query.provider;
  return nullptr;
}

std::optional<std::string>* identify_auth_error_query_field(AuthErrorQuery& query, std::string_view key) {
  if (key == "message") return &query.message;
  if (key == "provider") return &query.provider;
  return nullptr;
}

Result<AuthCallbackQuery> extract_auth_callback_query(std::string_view query) {
  return extract_query<AuthCallbackQuery>(query, identify_auth_callback_query_field);
}

Result<AuthErrorQuery> extract_auth_error_query(std::string_view query) {
  return extract_query<AuthErrorQuery>(query, identify_auth_error_query_field);
}

std::string fmt_auth_callback_query(const AuthCallbackQuery& query) {
  return "AuthCallbackQuery {token: " + debug_presence(query.token) + ", refresh: " + debug_presence(query.refresh) +
         ", provider: " + debug_value(query.provider) + "}";
}

std::string fmt_auth_error_query(const AuthErrorQuery& query) {
  return "AuthErrorQuery {message: " + debug_value(query.message) + ", provider: " + debug_value(query.provider) + "}";
}

}  // namespace velbrook::auth_server
