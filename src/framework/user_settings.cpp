#include "user_settings.hpp"

#include "core/text.hpp"
#include "net/curl_library.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace velbrook::framework {

using nlohmann::json;

namespace {

bool is_loopback_host(std::string_view host) {
  return iequals(host, "localhost") || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// Empty when the address may be used, else why not.
std::string address_refusal(const std::string& text) {
  const auto library = http::curl_library();
  if (!library) return library.error();
  const http::CurlLibrary& curl = *library.value();
  CURLU* url = curl.url();
  std::string refusal;
  char* scheme = nullptr;
  char* host = nullptr;
  char* user = nullptr;
  if (!url || curl.url_set(url, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
      curl.url_get(url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
      curl.url_get(url, CURLUPART_HOST, &host, 0) != CURLUE_OK || host[0] == '\0') {
    refusal = "not an address";
  } else if (curl.url_get(url, CURLUPART_USER, &user, 0) == CURLUE_OK) {
    refusal = "an address may not carry a user name";
  } else if (!iequals(scheme, "https") && !(iequals(scheme, "http") && is_loopback_host(host))) {
    refusal = "only https addresses are allowed (http only to this computer)";
  }
  curl.free(scheme);
  curl.free(host);
  curl.free(user);
  curl.url_cleanup(url);
  return refusal;
}

std::string token_refusal(const std::string& text) {
  if (text.empty()) return "empty";
  const bool clean = std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > 0x20 && c != 0x7f; });
  return clean ? "" : "blanks and control characters are not allowed";
}

template <size_t N>
bool listed(const std::array<std::string_view, N>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

UserSettings read_user_settings(const std::filesystem::path& file) {
  UserSettings out;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return out;
  const std::string name = file.string();
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    out.warnings.push_back("Settings file " + name + " cannot be read; the built-in settings are used");
    return out;
  }
  const json parsed = json::parse(text.str(), nullptr, false);
  if (!parsed.is_object()) {
    out.warnings.push_back("Settings file " + name + " is not a JSON object; the built-in settings are used");
    return out;
  }
  for (auto it = parsed.begin(); it != parsed.end(); ++it) {
    const std::string& key = it.key();
    const bool address = listed(kAddressSettings, key);
    if (!address && !listed(kTokenSettings, key)) {
      out.warnings.push_back("Settings file " + name + ": `" + key + "` cannot be set here; ignored");
      continue;
    }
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
