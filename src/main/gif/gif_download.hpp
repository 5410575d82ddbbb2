#pragma once
// The GIF cache: one file per address, named after a digest of the address,
// fetched once and reused by every later call.
#include "framework/asio_prelude.hpp"
#include "framework/net/http_client.hpp"
#include "core/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace velbrook::host {

// The first 16 hex digits of the address's SHA-256, then ".gif" when the
// address contains ".gif", else ".jpg".
std::string gif_cache_file_name(const std::string& gif_url);

struct GifDownloadLimits {
  std::chrono::seconds connect_timeout{30};
  // A transfer that moves no byte for this long is given up.
  std::chrono::seconds stall_timeout{60};
  // A longer body is refused: neither memory nor the disk fills up.
  std::uint64_t max_body_bytes = 64ull * 1024 * 1024;
};

// Fetches an http or https address into `destination` on the HTTP client's
// thread; the calling task is suspended meanwhile, no worker is held. The
// body goes straight to a temporary file beside the destination that is
// renamed into place only when complete, so a failed download never leaves a
// file behind.
asio::awaitable<Result<void>> download_gif(framework::http::HttpClient& client, std::string gif_url,
                                           std::filesystem::path destination, GifDownloadLimits limits = {});

}  // namespace velbrook::host
