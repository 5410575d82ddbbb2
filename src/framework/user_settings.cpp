/*
 * Reads the user's settings file and keeps only listed keys whose text values pass a check.
 * Addresses go through the curl URL parser and must be https, or http to a loopback host;
 * identifiers must be free of blanks and control bytes. read_user_settings reads at most 1 MiB of
 * a regular file and refuses a NUL byte or anything but a JSON object. It then sorts each key into
 * accepted or a warning line, using shown_key to keep unknown key names short and printable.
 */
#include "framework/user_settings.hpp"

#include "core/text.hpp"
#include "framework/net/curl_library.hpp"
#include "platform/system_files.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

namespace velbrook::framework {

using nlohmann::json;

namespace {

// The read cap, 1 MiB; the text in why_unreadable names the same limit.
constexpr std::uint64_t kMaxSettingsBytes = 1024 * 1024;
constexpr std::size_t kShownKeyCharacters = 64;

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// An IPv4 address of 127.0.0.0/8 written as four decimal numbers.
bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  bool loopback = false;
  while (parts < 4) {
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < host.size() && digits < 4 && std::isdigit(static_cast<unsigned char>(host[digits])))
      value = value * 10 + unsigned(host[digits++] - '0');
    if (digits == 0 || digits > 3 || value > 255) return false;
    // Only the first number decides loopback.
    if (parts == 0) loopback = value == 127;
    host.remove_prefix(digits);
    if (++parts < 4) {
      if (host.empty() || host.front() != '.') return false;
      host.remove_prefix(1);
    }
  }
  return host.empty() && loopback;
}

// This computer: exactly localhost, 127.x.y.z or [::1].
bool is_loopback_host(std::string_view host) {
  return iequals(host, "localhost") || host == "[::1]" || is_loopback_ipv4(host);
}

// One URL part, or none when the address has no such part.
std::optional<std::string> url_part(const http::CurlLibrary& curl, CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // A part the address lacks makes url_get fail, so absence reads as nullopt.
  if (curl.url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string out = text ? text : "";
  curl.free(text);
  return out;
}

// Empty when the address may be used, else why not.
std::string address_refusal(const std::string& text) {
  // A NUL or a line break would end the address early where it is used.
  if (has_control_character(text)) return "control characters are not allowed";
  const auto library = http::curl_library();
  // Without the curl library no address can be checked, and its load error becomes the refusal.
  if (!library) return library.error();
  const http::CurlLibrary& curl = *library.value();
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl.url(), curl.url_cleanup);
  if (!url || curl.url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return "not an address";
  const auto scheme = url_part(curl, url.get(), CURLUPART_SCHEME);
  const auto host = url_part(curl, url.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return "not an address";
  // Any user, password or login options part present refuses the address.
  if (url_part(curl, url.get(), CURLUPART_USER) || url_part(curl, url.get(), CURLUPART_PASSWORD) ||
      url_part(curl, url.get(), CURLUPART_OPTIONS))
    return "an address may not carry a user name";
  if (!iequals(*scheme, "https") && !(iequals(*scheme, "http") && is_loopback_host(*host)))
    return "only https addresses are allowed (http only to this computer)";
  return "";
}

std::string token_refusal(const std::string& text) {
  if (text.empty()) return "empty";
  // Bytes above 0x7f pass, so UTF-8 text outside ASCII is kept; the space 0x20 does not.
  const bool clean = std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f; });
  return clean ? "" : "blanks and control characters are not allowed";
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string why_unreadable(const platform::BoundedRead& read) {
  switch (read.refusal) {
    case platform::ReadRefusal::NotRegular: return "is not a regular file";
    case platform::ReadRefusal::TooLarge: return "is larger than 1 MiB";
    // ReadRefusal::System, and any other refusal, shows the system's message for the errno.
    default: return "cannot be read (" + std::generic_category().message(read.error_number) + ")";
  }
}

}  // namespace

std::string shown_key(std::string_view key) {
  std::string shown;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    const bool continuation = (c & 0xC0) == 0x80;
    // Only the first byte of a UTF-8 sequence counts as a character, so a cut never splits one. On
    // reaching the 65th character, the text ends with "...".
    if (!continuation && characters++ == kShownKeyCharacters) return shown + "...";
    if (c < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      shown += escaped;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

UserSettings read_user_settings(const std::filesystem::path& file) {
  UserSettings out;
  const std::string name = file.string();
  const auto read = platform::read_regular_file(file, kMaxSettingsBytes);
  // A missing file is the normal case and gives no warning.
  if (read.refusal == platform::ReadRefusal::System && read.error_number == ENOENT) return out;
  if (read.refusal != platform::ReadRefusal::None) {
    out.warnings.push_back("Settings file " + name + " " + why_unreadable(read) + "; the built-in settings are used");
    return out;
  }
  // The JSON reader stops at a NUL as if the text ended there: what follows
  // would pass unseen.
  const bool has_nul = read.bytes.find('\0') != std::string::npos;
  // Parsing without exceptions yields a discarded value on bad text. That value, like the null
  // used for a NUL byte, is not an object.
  const json parsed = has_nul ? json() : json::parse(read.bytes, nullptr, false);
  if (!parsed.is_object()) {
    out.warnings.push_back("Settings file " + name + " is not a JSON object; the built-in settings are used");
    return out;
  }
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    const std::string& key = it.key();
    const bool address = listed(kAddressSettings, key);
    if (!address && !listed(kTokenSettings, key)) {
      // An unknown key can hold anything, so it goes through shown_key; listed keys below are
      // shown raw.
      out.warnings.push_back("Settings file " + name + ": `" + shown_key(key) + "` cannot be set here; ignored");
      continue;
    }
    // This refusal stands for any non-string value, such as a number or null.
    std::string refusal = "expected a text";
    if (it->is_string()) refusal = address ? address_refusal(*it) : token_refusal(*it);
    if (refusal.empty())
      out.accepted[key] = *it;
    else
      out.warnings.push_back("Settings file " + name + ": `" + key + "` is refused (" + refusal +
                             "); the built-in value is used");
  }
  return out;
}

}  // namespace velbrook::framework
