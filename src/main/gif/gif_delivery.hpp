#pragma once
// download_and_copy_gif: fetch the GIF into the cache once, put the cached
// file on the clipboard, and send it into the given window or, without one,
// into the chat window in front.
#include "main/delivery/delivery.hpp"
#include "main/gif/gif_download.hpp"

#include <filesystem>
#include <optional>

namespace velbrook::host {

struct GifRequest {
  std::string gif_url;
  std::optional<std::uint64_t> target_hwnd;
  bool include_browsers = false;  // for recognising the window in front
};

// `cache_dir` is the resolved cache folder, or the path service's error; a
// missing GIF is fetched with `client`.
asio::awaitable<Result<void>> deliver_gif(DeliveryEnv& env, framework::http::HttpClient& client,
                                          Result<std::filesystem::path> cache_dir, GifRequest request,
                                          GifDownloadLimits limits = {});

}  // namespace velbrook::host
