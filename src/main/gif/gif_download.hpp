#pragma once
// The GIF cache: one file per address, named after a digest of the address,
// fetched once with libcurl and reused by every later call.
#include "framework/asio_prelude.hpp"
#include "core/result.hpp"

#include <chrono>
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
};

// Fetches an http or https address into `destination`. The body goes to a
// temporary file beside it that is renamed into place only when complete, so
// a failed download never leaves a file under the cache name. Runs the
// transfer on a thread of its own: the calling task is suspended, no worker
// is held.
asio::awaitable<Result<void>> download_gif(std::string gif_url, std::filesystem::path destination,
                                           GifDownloadLimits limits = {});

}  // namespace velbrook::host
