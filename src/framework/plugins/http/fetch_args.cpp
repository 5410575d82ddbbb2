/*
 * Checks the page's fetch arguments and turns them into a Request. parse_fetch_args reads the URL,
 * method, headers and body in that order and stops at the first bad field, with an error that
 * names that field. The URL must pass the capability's check and must parse through libcurl as
 * http or https with a host.
 */
#include "framework/base64.hpp"
#include "framework/plugins/http/fetch_args.hpp"

#include "core/text.hpp"
#include "framework/permission.hpp"
#include "framework/net/curl_library.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace velbrook::framework::http {

using nlohmann::json;

namespace {

Error invalid(const std::string& key, const std::string& reason) {
  return fail("invalid args `" + key + "` for command `fetch`: " + reason);
}

// RFC 9110 token characters: what a method or a header name may hold.
bool is_token(const std::string& s) {
  if (s.empty()) return false;
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// An error only when the URL cannot be read at all (libcurl is missing).
Result<bool> is_http_url(const std::string& url) {
  // libcurl is reached through a loaded library; if it cannot be loaded, that failure is passed on
  // rather than treated as a non-HTTP URL.
  const auto library = curl_library();
  if (!library) return fail(library.error());
  const CurlLibrary& curl = *library.value();
  CURLU* u = curl.url();
  bool ok = false;
  if (u && curl.url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl.url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl.url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK)
      ok = (iequals(scheme, "http") || iequals(scheme, "https")) && host[0] != '\0';
    curl.free(scheme);
    curl.free(host);
  }
  curl.url_cleanup(u);
  return ok;
}

// Headers that frame the message on the wire; the client sets them itself.
constexpr std::array kHostOwnedHeaders = {"host",       "content-length", "transfer-encoding",
                                          "connection", "keep-alive",     "upgrade",
                                          "te",         "trailer"};

}  // namespace

Result<Request> parse_fetch_args(const json& args, const Capability& capability) {
  Request request;

  const auto url = args.find("url");
  if (url == args.end() || !url->is_string()) return invalid("url", "expected a string");
  request.url = url->get<std::string>();
  // The capability check runs on the text before it is parsed, and its error is returned
  // unchanged.
  if (auto allowed = check_http_url(capability, request.url); !allowed) return fail(allowed.error());
  const auto http_url = is_http_url(request.url);
  if (!http_url) return fail(http_url.error());
  if (!http_url.value()) return invalid("url", "expected an absolute http or https URL");

  if (auto method = args.find("method"); method != args.end() && !method->is_null()) {
    if (!method->is_string() || !is_token(method->get<std::string>()))
      return invalid("method", "expected an HTTP method name");
    request.method = method->get<std::string>();
    // Known methods are brought to upper case, so "post" becomes "POST"; an unknown token such as
    // "PURGE" passes as written.
    for (auto known : {"DELETE", "GET", "HEAD", "OPTIONS", "PATCH", "POST", "PUT"})
      if (iequals(request.method, known)) request.method = known;
    // Checked without regard to case, so "connect" is refused too.
    for (auto forbidden : {"CONNECT", "TRACE", "TRACK"})
      if (iequals(request.method, forbidden))
        return invalid("method", "the method " + request.method + " is not allowed");
  }

  if (auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
    if (!headers->is_array()) return invalid("headers", "expected a list of [name, value] pairs");
    for (const auto& pair : *headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        return invalid("headers", "expected a list of [name, value] pairs");
      const auto name = pair[0].get<std::string>();
      const auto value = pair[1].get<std::string>();
      if (!is_token(name)) return invalid("headers", "\"" + name + "\" is not a header name");
      // CR, LF and NUL are refused in a value; the three-byte string is needed because a plain
      // literal would end at the NUL.
      if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return invalid("headers", "the value of " + name + " holds a line break");
      // Names are compared without regard to case, so "Content-Length" is refused just like
      // "content-length".
      for (auto owned : kHostOwnedHeaders)
        if (iequals(name, owned)) return invalid("headers", "the header " + name + " is set by the host");
      request.headers.emplace_back(name, value);
    }
  }

  if (auto body = args.find("body"); body != args.end() && !body->is_null()) {
    if (!body->is_string()) return invalid("body", "expected Base64 text or null");
    auto bytes = velbrook::decode_base64(body->get<std::string>());
    if (!bytes) return invalid("body", "expected Base64 text or null");
    // Because known methods were upper-cased above, a body sent with "get" is refused here too,
    // after the body has been decoded.
    if (request.method == "GET" || request.method == "HEAD")
      return invalid("body", "a " + request.method + " request cannot have a body");
    request.body = std::move(*bytes);
  }
  return request;
}

}  // namespace velbrook::framework::http
