#pragma once
// The delivery and copy sequences: put one item on the clipboard, wait, press
// the keys; a text goes as its message and then each attachment. The first
// failure ends a sequence with its text; what was delivered stays delivered,
// and a text's failure after some of its items went counts them (Error::items).
// Each sequence holds the delivery lock from its first clipboard write to its
// end, so two deliveries never interleave their items and keys.
#include "main/delivery/async_lock.hpp"
#include "framework/asio_prelude.hpp"
#include "core/result.hpp"
#include "main/delivery/keystrokes.hpp"
#include "platform/platform.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velbrook::host {

// What a delivery needs around the platform: its pauses, its printed lines
// and the lock that serialises deliveries.
struct DeliveryEnv {
  platform::Platform& platform;
  BlockingPause block;                                                   // the pauses inside the key sequence
  std::function<asio::awaitable<void>(std::chrono::milliseconds)> wait;  // the pauses between steps
  std::function<void(const std::string&)> print;                         // one line to standard output
  AsyncLock& lock;
  UnfetchedPastes& unfetched;
  const KnownWindows& known;  // the identities of the attached windows
  // The printed lines show a phrase's text and its files' paths only when
  // asked for (a debug switch); else their lengths. Phrases may hold
  // addresses, account numbers or passwords.
  bool print_texts = false;
};

enum class KeyAction {
  PasteAndSend,  // Ctrl+V, then Return
  Paste,         // Ctrl+V only
};

Result<void> run_keys(DeliveryEnv& env, KeyAction action, std::uint64_t hwnd);

// send_text_to_window / paste_text_to_window.
asio::awaitable<Result<void>> deliver_text(DeliveryEnv& env, KeyAction action, std::uint64_t hwnd, std::string text);
// send_image_to_window / paste_image_to_window: the file when given, else the Base64 image.
asio::awaitable<Result<void>> deliver_image(DeliveryEnv& env, KeyAction action, std::uint64_t hwnd,
                                            std::optional<std::string> file_path,
                                            std::optional<std::string> base64_image);
// send_file_to_window / paste_file_to_window.
asio::awaitable<Result<void>> deliver_file(DeliveryEnv& env, KeyAction action, std::uint64_t hwnd,
                                           std::string file_path);

asio::awaitable<Result<void>> copy_text(DeliveryEnv& env, std::string text);
asio::awaitable<Result<void>> copy_image_base64(DeliveryEnv& env, std::string base64_image);
asio::awaitable<Result<void>> copy_image_file(DeliveryEnv& env, std::string file_path);
asio::awaitable<Result<void>> copy_file(DeliveryEnv& env, std::string file_path);

}  // namespace velbrook::host
