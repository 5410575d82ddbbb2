#pragma once
// libcurl, opened the first time something needs it rather than when the
// program starts: the library and the TLS, SSH and directory stacks it pulls
// in are not mapped by a start that sends no request.
#include "core/result.hpp"

#include <curl/curl.h>

namespace velbrook::framework::http {

// The libcurl functions the host calls, resolved from the opened library.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_pause) easy_pause;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_free) free;
};

inline constexpr const char* kCurlLibraryFile = "libcurl.so.4";

// The system's libcurl, opened and initialised once (any thread); later calls
// answer the same library or the same error ("Cannot load the network
// library: ...").
Result<const CurlLibrary*> curl_library();

// Opens the library `file` and resolves its functions, without the global
// initialisation and without keeping the outcome.
Result<const CurlLibrary*> open_curl_library(const char* file);

}  // namespace velbrook::framework::http
