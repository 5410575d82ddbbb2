#include "main/gif/gif_delivery.hpp"

#include "main/delivery/clipboard_writers.hpp"
#include "main/files/local_files.hpp"
#include "main/recognition/window_recognition.hpp"

namespace velbrook::host {

namespace {
using namespace std::chrono_literals;
constexpr auto kBeforeKeys = 200ms;

std::string path_text(const std::filesystem::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}
}  // namespace

asio::awaitable<Result<void>> deliver_gif(DeliveryEnv& env, framework::http::HttpClient& client,
                                          Result<std::filesystem::path> cache_dir, GifRequest request,
                                          GifDownloadLimits limits) {
  if (!cache_dir) co_return fail("Failed to get cache directory: " + cache_dir.error());
  std::error_code error;
  std::filesystem::create_directories(cache_dir.value(), error);
  if (error) co_return fail("Failed to create cache directory: " + system_error_text(error));

  const std::string file_name = gif_cache_file_name(request.gif_url);
  const std::filesystem::path file = cache_dir.value() / file_name;
  if (std::filesystem::exists(file, error)) {
    env.print("File already exists, skipping download: " + file_name);
  } else {
    if (auto downloaded = co_await download_gif(client, request.gif_url, file, limits); !downloaded)
      co_return downloaded;
    env.print("Successfully downloaded GIF: " + file_name);
  }

  auto guard = co_await env.lock.acquire();
  if (auto r = set_clipboard_file(env.platform.clipboard(), path_text(file)); !r) co_return r;
  env.print("target_hwnd: " +
            (request.target_hwnd ? "Some(" + std::to_string(*request.target_hwnd) + ")" : std::string("None")));
  if (request.target_hwnd) {
    co_await env.wait(kBeforeKeys);
    if (auto r = run_keys(env, KeyAction::PasteAndSend, *request.target_hwnd); !r) co_return r;
    env.print("Successfully sent GIF to window: " + std::to_string(*request.target_hwnd));
  } else if (auto window = find_active_im_window(env.platform.windows(), request.include_browsers)) {
    // Without a chat window in front the GIF stays on the clipboard.
    co_await env.wait(kBeforeKeys);
    if (auto r = run_keys(env, KeyAction::PasteAndSend, window.value().hwnd); !r) co_return r;
    env.print("Successfully sent GIF to active IM window: " + window.value().title + " (" +
              std::to_string(window.value().hwnd) + ")");
  }
  env.print("Successfully processed GIF: " + file_name);
  co_return Result<void>();
}

}  // namespace velbrook::host
