/*
 * Opens libcurl at run time with dlopen and fills a CurlLibrary table with its functions looked up
 * by dlsym. open_curl_library fails if any function is absent and then closes the library.
 * curl_library wraps it in a one-time initialiser that also runs curl_global_init and keeps either
 * the table or the error for every later call.
 */
#include "framework/net/curl_library.hpp"

#include <dlfcn.h>

#include <memory>
#include <string>

namespace velbrook::framework::http {

namespace {

Error load_failure(const std::string& detail) { return fail("Cannot load the network library: " + detail); }

// Stores the symbol, or null, in `out` and records only the first name that failed, so later
// failures do not overwrite it. Every name is still looked up, and the caller checks `missing`
// once at the end.
template <class Function>
bool resolve(void* handle, const char* name, Function& out, std::string& missing) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  if (!out && missing.empty()) missing = name;
  return out != nullptr;
}

}  // namespace

Result<const CurlLibrary*> open_curl_library(const char* file) {
  // Never closed: the functions stay in use until the process ends.
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    // dlerror can return null, and the file name then serves as the detail.
    return load_failure(why ? why : file);
  }
  auto lib = std::make_unique<CurlLibrary>();
  std::string missing;
  resolve(handle, "curl_global_init", lib->global_init, missing);
  resolve(handle, "curl_multi_init", lib->multi_init, missing);
  resolve(handle, "curl_multi_cleanup", lib->multi_cleanup, missing);
  resolve(handle, "curl_multi_wakeup", lib->multi_wakeup, missing);
  resolve(handle, "curl_multi_perform", lib->multi_perform, missing);
  resolve(handle, "curl_multi_poll", lib->multi_poll, missing);
  resolve(handle, "curl_multi_info_read", lib->multi_info_read, missing);
  resolve(handle, "curl_multi_add_handle", lib->multi_add_handle, missing);
  resolve(handle, "curl_multi_remove_handle", lib->multi_remove_handle, missing);
  resolve(handle, "curl_easy_init", lib->easy_init, missing);
  resolve(handle, "curl_easy_cleanup", lib->easy_cleanup, missing);
  resolve(handle, "curl_easy_setopt", lib->easy_setopt, missing);
  resolve(handle, "curl_easy_getinfo", lib->easy_getinfo, missing);
  resolve(handle, "curl_easy_pause", lib->easy_pause, missing);
  resolve(handle, "curl_easy_strerror", lib->easy_strerror, missing);
  resolve(handle, "curl_slist_append", lib->slist_append, missing);
  resolve(handle, "curl_slist_free_all", lib->slist_free_all, missing);
  resolve(handle, "curl_url", lib->url, missing);
  resolve(handle, "curl_url_set", lib->url_set, missing);
  resolve(handle, "curl_url_get", lib->url_get, missing);
  resolve(handle, "curl_url_cleanup", lib->url_cleanup, missing);
  resolve(handle, "curl_free", lib->free, missing);
  // The first absent name in the order above is reported, as in "Cannot load the network library:
  // libcurl.so.4 has no curl_url_get".
  if (!missing.empty()) {
    dlclose(handle);
    return load_failure(std::string(file) + " has no " + missing);
  }
  // Ownership is released: the table is never freed, just as the handle is never closed.
  return lib.release();
}

Result<const CurlLibrary*> curl_library() {
  // A function-local static: built once, thread-safe, on the first call.
  static const Result<const CurlLibrary*> loaded = []() -> Result<const CurlLibrary*> {
    auto lib = open_curl_library(kCurlLibraryFile);
    if (!lib) return lib;
    // curl_global_init runs once, inside the static's initialiser; its failure is kept and
    // answered to every later caller like a load error.
    if (lib.value()->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      return load_failure("its global initialisation failed");
    return lib;
  }();
  return loaded;
}

}  // namespace velbrook::framework::http
