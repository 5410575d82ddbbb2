// The lookup of the embedded web assets by request path. Every path gets an
// answer (a path with no entry gets the main page), the answer comes from
// one of the lookup's candidates, and it is the entry's whole file.
#include "fuzz_check.hpp"

#include "framework/assets.hpp"

#include <map>

namespace {

using namespace velbrook;
using namespace velbrook::framework;

// The decompressed files by key, read once.
const std::map<std::string, std::string>& files() {
  static const std::map<std::string, std::string> all = [] {
    std::map<std::string, std::string> out;
    for (const auto& asset : embedded_assets()) {
      const auto served = serve_asset(asset.key);
      FUZZ_CHECK(served && served->key == asset.key);
      out.emplace(asset.key, served->bytes);
    }
    return out;
  }();
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::as_text(data, size);
  const auto served = serve_asset(path);
  FUZZ_CHECK(served.has_value());
  const auto file = files().find(served->key);
  FUZZ_CHECK(file != files().end() && file->second == served->bytes);
  FUZZ_CHECK(served->mime == mime_type_for(served->key));

  std::string bare(path);
  if (!bare.empty() && bare.back() == '/') bare.pop_back();
  if (!bare.empty() && bare.front() == '/') bare.erase(0, 1);
  if (bare.empty()) bare = "index.html";
  FUZZ_CHECK(served->key == "/" + bare || served->key == "/" + bare + ".html" ||
             served->key == "/" + bare + "/index.html" || served->key == "/index.html");

  const EmbeddedAsset* entry = find_embedded_asset(path);
  FUZZ_CHECK(entry == nullptr || entry->key == path);
  return 0;
}
