/*
 * Answers asset requests from the generated table. serve_asset normalises the request path and
 * tries candidate keys in a fixed order. It Brotli-decompresses the first entry found and labels
 * it with a MIME type chosen by its extension.
 */
#include "framework/assets.hpp"

#include <brotli/decode.h>

#include <cstdint>

namespace velbrook::framework {

namespace {
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Decompresses the whole input in 64 KiB pieces. It returns none if the decoder cannot be created,
// or if the stream is corrupt or truncated.
std::optional<std::string> decompress(std::string_view packed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  size_t available_in = packed.size();
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(packed.data());
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // The decoder reports NEEDS_MORE_OUTPUT while a piece is full, and each pass appends what was
  // written. A 100 KiB asset takes two passes: 64 KiB, then 36 KiB. Input that runs out before the
  // stream ends gives NEEDS_MORE_INPUT, which leaves the loop and fails below.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t buffer[65536];
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}
}  // namespace

std::string mime_type_for(std::string_view key) {
  struct Kind {
    std::string_view ext, mime;
  };
  static constexpr Kind kinds[] = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},       {".ico", "image/x-icon"},
      {".woff", "font/woff"},        {".woff2", "font/woff2"},      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"}, {".txt", "text/plain"},        {".map", "application/json"},
  };
  // The first matching suffix wins. The comparison is case-sensitive, so "LOGO.PNG" falls through
  // to application/octet-stream.
  for (const auto& kind : kinds)
    if (ends_with(key, kind.ext)) return std::string(kind.mime);
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(std::string_view request_path) {
  std::string path(request_path);
  // One trailing and one leading slash are dropped. For example, "/docs/" becomes "docs" and "/"
  // becomes "", which then means index.html.
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";

  // The table's keys carry the leading "/".
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  // "docs" is tried as "/docs", "/docs.html", "/docs/index.html", then "/index.html". Any unknown
  // path therefore gets the main page whenever the table holds it.
  for (const auto& key : candidates) {
    const EmbeddedAsset* asset = find_embedded_asset(key);
    if (!asset) continue;
    auto bytes = decompress(asset->brotli);
    // A corrupt entry ends the search instead of falling through to the next candidate.
    if (!bytes) return std::nullopt;
    return ServedAsset{key, mime_type_for(key), std::move(*bytes)};
  }
  return std::nullopt;
}

}  // namespace velbrook::framework
