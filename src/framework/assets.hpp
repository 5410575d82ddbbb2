#pragma once
// The embedded web assets: a constant table generated at build time from dist/
// (keys "/index.html", "/assets/...", values Brotli-compressed bytes).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velbrook::framework {

struct EmbeddedAsset {
  std::string_view key;     // "/" + the file's path inside dist/
  std::string_view brotli;  // the file's bytes, Brotli-compressed
};

// Implemented by the generated table: the entry for `key` or nullptr.
const EmbeddedAsset* find_embedded_asset(std::string_view key);
// Every entry of the generated table.
std::span<const EmbeddedAsset> embedded_assets();

struct ServedAsset {
  std::string key;    // the entry that answered, e.g. "/index.html"
  std::string mime;   // e.g. "text/html"
  std::string bytes;  // decompressed
};

// Answers a request path of the custom scheme by the lookup rules: a trailing
// "/" dropped, "" -> index.html, then the path, path + ".html",
// path + "/index.html", and finally the main page.
std::optional<ServedAsset> serve_asset(std::string_view request_path);

// The MIME type by file extension.
std::string mime_type_for(std::string_view key);

}  // namespace velbrook::framework
