/*
 * Implements the redirect rules that a transfer applies between hops: header lookup, which
 * statuses count as redirects, resolving a Location against the current URL, and rewriting the
 * request for the next hop. URL parsing goes through libcurl's URL API, obtained from
 * curl_library(). When that cannot be loaded, origin_of gives an empty string and resolve_url
 * gives nullopt. follow_redirect uses origin_of to decide whether the authorization header
 * survives the hop.
 */
#include "framework/net/redirects.hpp"

#include "core/text.hpp"

#include "framework/net/curl_library.hpp"

#include <algorithm>

namespace velbrook::framework::http {

namespace {

void remove_header(HeaderList& headers, std::string_view name) {
  headers.erase(std::remove_if(headers.begin(), headers.end(), [&](const auto& h) { return iequals(h.first, name); }),
                headers.end());
}

// scheme://host:port of an absolute URL, for the cross-origin rules of redirects.
std::string origin_of(const std::string& url) {
  std::string out;
  const auto library = curl_library();
  // The result stays empty when libcurl cannot be loaded, and also when the URL does not parse.
  if (!library) return out;
  const CurlLibrary& curl = *library.value();
  CURLU* u = curl.url();
  if (u && curl.url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    for (auto part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
      char* value = nullptr;
      if (curl.url_get(u, part, &value, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK) {
        out += value;
        // '|' separates the parts; a part that cannot be read is left out.
        out += '|';
        curl.free(value);
      }
    }
  }
  // Reached on both paths, so the handle is released whether or not the URL parsed.
  curl.url_cleanup(u);
  return out;
}

}  // namespace

const std::string* find_header(const HeaderList& headers, std::string_view name) {
  const std::string* found = nullptr;
  for (const auto& [n, v] : headers)
    if (iequals(n, name)) found = &v;  // the last one wins
  return found;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> resolve_url(const std::string& base, const std::string& location) {
  std::optional<std::string> out;
  const auto library = curl_library();
  if (!library) return out;
  const CurlLibrary& curl = *library.value();
  CURLU* u = curl.url();
  if (!u) return out;
  if (curl.url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl.url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (curl.url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) {
      out = text;
      curl.free(text);
    }
  }
  curl.url_cleanup(u);
  return out;
}

void follow_redirect(Request& request, long status, const std::string& next) {
  // A PUT answered by 303 becomes a GET, while a PUT answered by 301 keeps its method and body; a
  // GET or HEAD answered by 303 is left as it is.
  const bool to_get = (status == 303 && request.method != "GET" && request.method != "HEAD") ||
                      ((status == 301 || status == 302) && request.method == "POST");
  if (to_get) {
    request.method = "GET";
    request.body.reset();
    // Headers that describe the dropped body go with it; the name match ignores case.
    for (auto name : {"content-type", "content-length", "content-encoding", "content-language", "content-location"})
      remove_header(request.headers, name);
  }
  // Scheme, host and port all count, so a move from http to https on the same host also drops
  // authorization.
  if (origin_of(next) != origin_of(request.url)) remove_header(request.headers, "authorization");
  request.url = next;
}

}  // namespace velbrook::framework::http
