#include "main/delivery/delivery.hpp"

#include "main/delivery/attachment_text.hpp"
#include "main/delivery/clipboard_writers.hpp"
#include "main/delivery/debug_text.hpp"

namespace velbrook::host {

namespace {

using namespace std::chrono_literals;

constexpr auto kAfterItem = 500ms;   // lets the chat program take in one item before the next
constexpr auto kBeforeKeys = 200ms;  // image and file commands: clipboard write, then keys

bool sends(KeyAction action) { return action == KeyAction::PasteAndSend; }

// A phrase's text in a printed line: itself behind the debug switch (in
// quotes where the line quotes it), else its length.
std::string shown(const DeliveryEnv& env, const std::string& text, bool quoted = true) {
  if (!env.print_texts) return std::to_string(text.size()) + " bytes";
  return quoted ? "'" + text + "'" : text;
}

}  // namespace

Result<void> run_keys(DeliveryEnv& env, KeyAction action, std::uint64_t hwnd) {
  const KeyEnv keys{env.platform, env.block, env.unfetched, env.known};
  return sends(action) ? paste_and_send(keys, hwnd) : paste_into_window(keys, hwnd);
}

asio::awaitable<Result<void>> deliver_text(DeliveryEnv& env, KeyAction action, std::uint64_t hwnd, std::string text) {
  const SplitText split = split_text_and_files(text);
  const std::string done = sends(action) ? "sent" : "pasted";
  const std::string handle = std::to_string(hwnd);
  if (sends(action)) {
    env.print("text_content: " + shown(env, split.text_content, false));
    env.print("file_paths: " +
              (env.print_texts ? debug_list(split.file_paths) : std::to_string(split.file_paths.size()) + " paths"));
  }
  if (split.text_content.empty() && split.file_paths.empty()) co_return Result<void>();

  auto guard = co_await env.lock.acquire();
  platform::Clipboard& clipboard = env.platform.clipboard();
  // A failure after some items went says how many: the user must not send
  // them again.
  const std::size_t total = (split.text_content.empty() ? 0 : 1) + split.file_paths.size();
  std::size_t sent = 0;
  auto stopped = [&](const Result<void>& r) -> Result<void> {
    Error error = r.failure();
    if (sent > 0) error.items = ItemsSent{sent, total};
    return error;
  };
  if (!split.text_content.empty()) {
    if (auto r = set_clipboard_text(clipboard, split.text_content); !r) co_return r;
    if (auto r = run_keys(env, action, hwnd); !r) co_return r;
    ++sent;
    env.print("Successfully " + done + " text " + shown(env, split.text_content) + " to window: " + handle);
    if (!split.file_paths.empty()) co_await env.wait(kAfterItem);
  }
  for (const std::string& path : split.file_paths) {
    if (is_image_file(path)) {
      if (auto r = set_clipboard_image_file(clipboard, path); !r) co_return stopped(r);
      env.print("Successfully set image file to clipboard: " + path);
    } else {
      if (auto r = set_clipboard_file(clipboard, path); !r) co_return stopped(r);
      env.print("Successfully set file to clipboard: " + path);
    }
    if (auto r = run_keys(env, action, hwnd); !r) co_return stopped(r);
    ++sent;
    env.print("Successfully " + done + " file '" + path + "' to window: " + handle);
    co_await env.wait(kAfterItem);
  }
  co_return Result<void>();
}

asio::awaitable<Result<void>> deliver_image(DeliveryEnv& env, KeyAction action, std::uint64_t hwnd,
                                            std::optional<std::string> file_path,
                                            std::optional<std::string> base64_image) {
  if (!file_path && !base64_image) co_return fail("Either file_path or base64_image must be provided");
  auto guard = co_await env.lock.acquire();
  platform::Clipboard& clipboard = env.platform.clipboard();
  if (file_path) {
    if (auto r = set_clipboard_image_file(clipboard, *file_path); !r) co_return r;
    env.print("Successfully set image file to clipboard: " + *file_path);
  } else {
    if (auto r = set_clipboard_image_base64(clipboard, *base64_image); !r) co_return r;
    env.print("Successfully set base64 image to clipboard");
  }
  co_await env.wait(kBeforeKeys);
  if (auto r = run_keys(env, action, hwnd); !r) co_return r;
  env.print(std::string(sends(action) ? "Successfully sent" : "Successfully pasted") +
            " image to window: " + std::to_string(hwnd));
  co_return Result<void>();
}

asio::awaitable<Result<void>> deliver_file(DeliveryEnv& env, KeyAction action, std::uint64_t hwnd,
                                           std::string file_path) {
  auto guard = co_await env.lock.acquire();
  if (auto r = set_clipboard_file(env.platform.clipboard(), file_path); !r) co_return r;
  env.print("Successfully set file to clipboard: " + file_path);
  co_await env.wait(kBeforeKeys);
  if (auto r = run_keys(env, action, hwnd); !r) co_return r;
  env.print(std::string(sends(action) ? "Successfully sent" : "Successfully pasted") +
            " file to window: " + std::to_string(hwnd));
  co_return Result<void>();
}

// A copy takes the delivery lock too: it would otherwise replace the
// clipboard between a delivery's write and its paste.
asio::awaitable<Result<void>> copy_text(DeliveryEnv& env, std::string text) {
  auto guard = co_await env.lock.acquire();
  if (auto r = set_clipboard_text(env.platform.clipboard(), text); !r) co_return r;
  env.print("Successfully copied text " + shown(env, text) + " to clipboard");
  co_return Result<void>();
}

asio::awaitable<Result<void>> copy_image_base64(DeliveryEnv& env, std::string base64_image) {
  auto guard = co_await env.lock.acquire();
  if (auto r = set_clipboard_image_base64(env.platform.clipboard(), base64_image); !r) co_return r;
  env.print("Successfully copied image to clipboard");
  co_return Result<void>();
}

asio::awaitable<Result<void>> copy_image_file(DeliveryEnv& env, std::string file_path) {
  auto guard = co_await env.lock.acquire();
  if (auto r = set_clipboard_image_file(env.platform.clipboard(), file_path); !r) co_return r;
  env.print("Successfully copied image file to clipboard: " + file_path);
  co_return Result<void>();
}

asio::awaitable<Result<void>> copy_file(DeliveryEnv& env, std::string file_path) {
  auto guard = co_await env.lock.acquire();
  if (auto r = set_clipboard_file(env.platform.clipboard(), file_path); !r) co_return r;
  env.print("Successfully copied file to clipboard: " + file_path);
  co_return Result<void>();
}

}  // namespace velbrook::host
